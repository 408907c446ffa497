// SPDX-License-Identifier: GPL-2.0-or-later
// The texts the two programs read: an article's lines, the same lines as a
// plain file for less, and large data files made from the bundled issue.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "testing/temp_dir.h"

namespace bench {

using testkit::read_file;
using testkit::TempDir;

// The lines of a UTF-8 text file, without their line ends.
std::vector<std::string> read_lines(const std::string& path);
void write_lines(const std::string& path, const std::vector<std::string>& lines);
size_t file_size(const std::string& path);

// The source of article n (1-21) of the bundled issue: issue/articles/NN-*.txt.
std::string article_source(const std::string& issue_dir, int n);

// Writes a data file of about `target_bytes`: the bundled file's preamble,
// its articles 1 to 20 each repeated to an equal share of the size, then its
// last article and its ending unchanged, so the last article is the same
// text at the end of a much longer file.
// With `long_lines`, every third line of those articles is made longer than
// 78 characters (a sentence is added to it), so a third of the file's lines
// are cut into several pieces when read.
void write_large_issue(const std::string& bundled_dat, const std::string& out, size_t target_bytes,
                       bool long_lines = false);

// `count` lines of exactly `columns` characters, words of a small
// vocabulary set as prose is when every line is filled to the edge.
std::vector<std::string> full_width_lines(size_t count, size_t columns);

// The bundled data file with the body of article n (1-21) replaced by
// `lines`, everything else as it is.
void write_issue_with_article(const std::string& bundled_dat, const std::string& out, int article,
                              const std::vector<std::string>& lines);

}  // namespace bench
