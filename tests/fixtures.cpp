// SPDX-License-Identifier: GPL-2.0-or-later
// Temporary data folders and screen reading for the behaviour tests.
#include "tests/fixtures.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "menu/menu.h"
#include "platform/console/console_model.h"
#include "platform/console/glyphs.h"
#include "screens/images.h"
#include "tests/scripted_device.h"

// The old folder is noted before the move, since the destructor needs it. The current directory
// belongs to the whole process, so two of these alive at once must end in reverse order.
DataFolder::DataFolder() {
  char here[4096];
  if (getcwd(here, sizeof here) == nullptr) throw std::runtime_error("getcwd failed");
  previous_ = here;
  if (chdir(path().c_str()) != 0) throw std::runtime_error("chdir failed");
}

// This body runs before folder_ is destroyed, so the process has left the folder by then. A
// failure is only printed, because an exception leaving a destructor would end the program.
DataFolder::~DataFolder() {
  if (chdir(previous_.c_str()) != 0) std::perror("chdir");
}

std::string data_file(const std::vector<std::vector<std::string>>& articles) {
  std::string out = "preamble, never shown\r\n";
  int number = 1;
  for (const auto& lines : articles) {
    // Separators count from 1 over the whole file; an article without lines still gets its own.
    out += "\xED separator " + std::to_string(number++) + "\r\n";
    for (const std::string& line : lines) out += line + "\r\n";
  }
  return out;
}

std::vector<std::string> numbered_lines(int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; i++) lines.push_back("line " + std::to_string(i));
  return lines;
}

unsigned char screen_char(int col, int row) {
  return console.cells[cell_offset(col, row)];
}

unsigned char screen_attr(int col, int row) {
  return console.cells[cell_offset(col, row) + 1];
}

// One cell may take several UTF-8 bytes, so the text's size is not its width in columns.
std::string screen_text(int row, int first, int last) {
  std::string text;
  for (int col = first; col <= last; col++) utf8_append(text, cp437_unicode[screen_char(col, row)]);
  return text;
}

std::string screen_colours(int row, int first, int last) {
  std::string text;
  // Two digits and the closing NUL.
  char hex[3];
  for (int col = first; col <= last; col++) {
    std::snprintf(hex, sizeof hex, "%02X", screen_attr(col, row));
    text += hex;
  }
  return text;
}

std::vector<unsigned char> screen_bytes() {
  return std::vector<unsigned char>(console.cells, console.cells + sizeof console.cells);
}

// Only spaces count as blanks; a text of nothing else gives an empty string.
std::string rtrim(const std::string& text) {
  std::size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? "" : text.substr(0, end + 1);
}

void routines_start_afresh() {
  script_reset();
  std::strcpy(mode, "ascii");
  Sortie = DoubleClic = Bouton = 0;
  LastClicTime = 0;
}
