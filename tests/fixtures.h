// SPDX-License-Identifier: GPL-2.0-or-later
// Helpers the behaviour tests share: a temporary folder holding a data file,
// and reading the console's screen back as text and colours.
#pragma once

#include <string>
#include <vector>

#include "testing/temp_dir.h"

// A fresh temporary folder made the current directory for the test's life.
class DataFolder {
 public:
  DataFolder();
  ~DataFolder();
  // Writes QUOX02.DAT with exactly these bytes.
  void write(const std::string& bytes) const { folder_.write("QUOX02.DAT", bytes); }
  const std::string& path() const { return folder_.path(); }

 private:
  testkit::TempDir folder_{"quox2-test-"};
  std::string previous_;
};

// A data file of `articles` articles, each given as its lines (no line
// ends): a preamble line, then for each article a separator line and its
// lines, all ending in CR LF.
std::string data_file(const std::vector<std::vector<std::string>>& articles);
// `count` lines "line 1", "line 2", ...
std::vector<std::string> numbered_lines(int count);

// Row `row` (1-based) of the console, columns [first, last], as UTF-8.
std::string screen_text(int row, int first = 1, int last = 80);
// The attributes of those cells, two hex digits each, e.g. "0F0F07".
std::string screen_colours(int row, int first = 1, int last = 80);
unsigned char screen_char(int col, int row);
unsigned char screen_attr(int col, int row);
// The whole screen's 4000 bytes.
std::vector<unsigned char> screen_bytes();
// Text with trailing blanks removed.
std::string rtrim(const std::string& text);

// The scripted device started afresh, and the routines' globals as the
// program starts with them: the text mode, no end asked, no button known.
void routines_start_afresh();
