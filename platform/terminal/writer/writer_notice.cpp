// SPDX-License-Identifier: GPL-2.0-or-later
// What a terminal too small for the screen shows instead: the size needed,
// its own, and how to leave.
#include "platform/terminal/writer/writer_internal.h"

namespace {

// A size stays one word: "80 x 25" is never cut.
const char kGlue = 1;

std::string size_word(int cols, int rows) {
  return std::to_string(cols) + kGlue + "x" + kGlue + std::to_string(rows);
}

// The text broken between words into lines of at most `cols`, where it can be.
std::vector<std::string> wrapped(const std::string& text, int cols) {
  std::vector<std::string> out;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && int(line.size() + 1 + word.size()) > cols) {
      out.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) out.push_back(line);
  for (std::string& l : out)
    for (char& ch : l)
      if (ch == kGlue) ch = ' ';
  return out;
}

bool fits(const std::vector<std::string>& lines, int cols, int rows) {
  if (int(lines.size()) > rows) return false;
  for (const std::string& line : lines)
    if (int(line.size()) > cols) return false;
  return true;
}

}  // namespace

std::vector<std::string> notice_lines(int cols, int rows) {
  // The whole text where it fits; else the first shorter one that does,
  // each still ending with the way out, the last nothing but it.
  std::string needed = size_word(SCREEN_COLS, SCREEN_ROWS), own = size_word(cols, rows);
  const std::string texts[] = {
      "quox2 needs a terminal of at least " + needed + "; this one is " + own +
          ". To leave: Ctrl-C, or Esc then y.",
      "quox2 needs " + needed + "; this one is " + own + ". To leave: Ctrl-C, or Esc then y.",
      "Needs " + needed + ". To leave: Ctrl-C, or Esc then y.",
      "To leave: Ctrl-C, or Esc then y.",
      "To leave: Ctrl-C.",
      "Ctrl-C",
  };
  for (const std::string& text : texts) {
    std::vector<std::string> lines = wrapped(text, cols);
    if (fits(lines, cols, rows)) return lines;
  }
  return wrapped(texts[std::size(texts) - 1], cols);  // cut where it is drawn
}

namespace screen_writer {

void draw_notice(Frame& f) {
  WriterState& w = f.w;
  const TerminalCaps& c = w.caps;
  std::vector<std::string> text = notice_lines(c.cols, c.rows);
  whole_region(f);
  reset_pen(f);
  f.out += c.clear;
  int top = c.rows > int(text.size()) ? (c.rows - int(text.size())) / 2 : 0;
  for (int i = 0; i < int(text.size()) && top + i < c.rows; i++) {
    int left = c.cols > int(text[i].size()) ? (c.cols - int(text[i].size())) / 2 : 0;
    f.out += with(c.cup, top + i, left);
    f.out += text[i].substr(0, std::size_t(c.cols));
  }
  w.row = w.col = -1;
}

}  // namespace screen_writer
