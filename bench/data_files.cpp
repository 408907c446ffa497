// SPDX-License-Identifier: GPL-2.0-or-later
#include "bench/data_files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace bench {

// Reads and writes the benchmark's plain text files and builds the data files it measures with.
// Both makers of data files follow one path: the bundled file is read into memory,
// split_at_separators cuts it so that index n holds article n, some parts are changed, and all are
// written back in order. A part keeps its separator line and its line ends, so one left alone
// comes out byte for byte. Nothing is kept between calls.
std::vector<std::string> read_lines(const std::string& path) {
  std::istringstream in(read_file(path));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    // getline drops only the '\n', so the '\r' of a CRLF file would otherwise stay on the line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

void write_lines(const std::string& path, const std::vector<std::string>& lines) {
  std::ofstream out(path, std::ios::binary);
  for (const std::string& line : lines) out << line << '\n';
  if (!out) throw std::runtime_error("cannot write " + path);
}

size_t file_size(const std::string& path) {
  return size_t(std::filesystem::file_size(path));
}

std::string article_source(const std::string& issue_dir, int n) {
  char prefix[8];
  // Two digits and the dash keep the numbers apart: article 2 looks for "02-", which neither "12-"
  // nor "20-" begins with.
  std::snprintf(prefix, sizeof prefix, "%02d-", n);
  for (const auto& entry : std::filesystem::directory_iterator(issue_dir + "/articles")) {
    std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0 && entry.path().extension() == ".txt") return entry.path();
  }
  throw std::runtime_error("no source for article " + std::to_string(n) + " in " + issue_dir);
}

namespace {

// Held as a char so that it compares equal to a byte of the data where char is signed: there both
// are -19, while a plain 0xED would be 237.
const char kSeparator = char(0xED);
const int kArticles = 21;

// The data file cut at its separator lines: part 0 is the preamble, part n
// starts with separator n and holds article n; the last part is the ending.
std::vector<std::string> split_at_separators(const std::string& data) {
  // The preamble's part exists from the start, so article n stays at index n even when the data
  // opens with a separator line.
  std::vector<std::string> parts(1);
  size_t at = 0;
  while (at < data.size()) {
    size_t end = data.find('\n', at);
    end = end == std::string::npos ? data.size() : end + 1;
    // Only a line's first byte is tested; the same byte further along a line cuts nothing.
    if (data[at] == kSeparator) parts.emplace_back();
    parts.back().append(data, at, end - at);
    at = end;
  }
  return parts;
}

// Every third line of an article's body with a sentence added, so it is
// longer than 78 characters; its line end stays as it was.
std::string with_long_lines(const std::string& body) {
  const std::string kMore =
      " and so the text runs on past the edge of the window, as long paragraphs of prose do";
  std::string out;
  size_t at = 0;
  // Lines count from 0, so those with n = 2, 5, 8 are lengthened.
  for (int n = 0; at < body.size(); ++n) {
    size_t end = body.find('\n', at);
    end = end == std::string::npos ? body.size() : end;
    size_t text_end = end > at && body[end - 1] == '\r' ? end - 1 : end;
    out.append(body, at, text_end - at);
    if (n % 3 == 2) out += kMore;
    // Copies the line end alone. For "ab\r\n", end is 3 and text_end 2, so two bytes follow the
    // text; a last line without '\n' adds none, thanks to the min.
    out.append(body, text_end, std::min(end + 1, body.size()) - text_end);
    at = end + 1;
  }
  return out;
}

}  // namespace

void write_large_issue(const std::string& bundled_dat, const std::string& out_path,
                       size_t target_bytes, bool long_lines) {
  std::vector<std::string> parts = split_at_separators(read_file(bundled_dat));
  // The preamble and 21 articles make 22 parts, so parts[kArticles] is the last article.
  if (parts.size() < size_t(kArticles) + 1)
    throw std::runtime_error(bundled_dat + " does not have 21 articles");
  size_t fixed = parts[0].size();
  for (size_t i = kArticles; i < parts.size(); ++i) fixed += parts[i].size();
  // The 20 repeated articles divide what the fixed parts leave: a target of 10,000,000 with 50,000
  // fixed gives 497,500 each. The test keeps the unsigned subtraction from wrapping round.
  size_t share = target_bytes > fixed ? (target_bytes - fixed) / (kArticles - 1) : 0;

  std::ofstream out(out_path, std::ios::binary);
  out << parts[0];
  for (int n = 1; n < kArticles; ++n) {
    const std::string& part = parts[size_t(n)];
    size_t line_end = part.find('\n') + 1;  // the separator line, written once
    std::string body = part.substr(line_end);
    if (long_lines) body = with_long_lines(body);
    out << part.substr(0, line_end);
    size_t written = line_end;
    // Whole copies only, never past the share: with a share of 1000, a separator line of 80 and a
    // body of 300, three copies reach 980. An empty body would never advance the count, hence the
    // first test.
    while (!body.empty() && written + body.size() <= share) {
      out << body;
      written += body.size();
    }
  }
  for (size_t i = kArticles; i < parts.size(); ++i) out << parts[i];
  if (!out) throw std::runtime_error("cannot write " + out_path);
}

std::vector<std::string> full_width_lines(size_t count, size_t columns) {
  static const char* const kWords[] = {"the",    "port", "line",   "data", "of",   "a",
                                       "file",   "read", "screen", "and",  "text", "issue",
                                       "reader", "to",   "scroll", "key",  "byte", "window"};
  const size_t kVocabulary = sizeof kWords / sizeof kWords[0];
  std::vector<std::string> lines;
  size_t next = 0;
  while (lines.size() < count) {
    std::string line;
    for (;;) {
      std::string word = kWords[next % kVocabulary];
      // From 0 the walk goes 3, 24, 171, which picks "the", "data", "file", "and". It has moved on
      // before the width test, so a word that does not fit is dropped, not carried to the next
      // line.
      next = next * 7 + 3;  // a fixed walk through the words, not a repeating row
      if (!line.empty()) word = " " + word;
      if (line.size() + word.size() > columns) break;
      line += word;
    }
    // Spaces added between words, from the left, until the line is full.
    for (size_t at = 0; line.size() < columns;) {
      at = line.find(' ', at);
      if (at == std::string::npos)
        at = 0;
      else {
        line.insert(at, 1, ' ');
        // Moves on to the next word, so each gap gets one space per pass: "to the key" set to 13
        // columns gains two spaces in its first gap and one in its second. This needs a gap to
        // widen, so the width must have room for two words.
        at = line.find_first_not_of(' ', at);
      }
    }
    lines.push_back(line);
    next %= 1000003;
  }
  return lines;
}

void write_issue_with_article(const std::string& bundled_dat, const std::string& out_path,
                              int article, const std::vector<std::string>& lines) {
  std::vector<std::string> parts = split_at_separators(read_file(bundled_dat));
  if (article < 1 || article > kArticles || parts.size() < size_t(kArticles) + 1)
    throw std::runtime_error(bundled_dat + " does not have 21 articles");
  std::string& part = parts[size_t(article)];
  part.resize(part.find('\n') + 1);  // the separator line stays
  // Each line is ended, so the next part's separator still stands at the start of a line, where
  // the split looks for it.
  for (const std::string& line : lines) part += line + "\r\n";
  std::ofstream out(out_path, std::ios::binary);
  for (const std::string& each : parts) out << each;
  if (!out) throw std::runtime_error("cannot write " + out_path);
}

}  // namespace bench
