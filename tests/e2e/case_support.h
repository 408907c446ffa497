// SPDX-License-Identifier: GPL-2.0-or-later
// What the end-to-end test files share: the session and the rest of
// testing/, a case that prints and names its test by its name, how quox2 is
// started and how its screens are told apart, whole-screen snapshots, and a
// shell script as the program run. Included into each file's own unnamed
// namespace of e2e.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "testing/escapes.h"
#include "testing/shell_quote.h"
#include "testing/temp_dir.h"
#include "testing/vterm_session.h"

namespace e2e {

using namespace testkit;

namespace {

const std::string kIssueDir = std::string(QUOX2_SOURCE_DIR) + "/issue";

template <typename Case>
requires requires(const Case& c) {
  c.name;
}
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// The name of a parameterised test: its case's `name`.
struct CaseName {
  template <typename Case>
  std::string operator()(const testing::TestParamInfo<Case>& info) const {
    return std::string(info.param.name);
  }
};

// quox2 started in `dir` with `args`.
inline StartOptions quox2(const std::string& dir = kIssueDir, std::vector<std::string> args = {}) {
  StartOptions o;
  o.argv = {QUOX2_BINARY};
  o.argv.insert(o.argv.end(), args.begin(), args.end());
  o.cwd = dir;
  return o;
}

// The screens by their status rows, which no article text can imitate, on
// the 80 x 25 screen whose top row is row0 + 1.
inline bool status_has(const VtermSession& s, const char* text, int row0 = 0) {
  return s.rows() >= row0 + 25 && s.row_text(row0 + 25).find(text) != std::string::npos;
}
inline bool in_menu(const VtermSession& s, int row0 = 0) {
  return status_has(s, "mouse:", row0);
}
inline bool in_viewer(const VtermSession& s, int row0 = 0) {
  return status_has(s, "to advance line", row0);
}

// The viewer's "line <bottom>", or -1.
inline int bottom_line(const VtermSession& s) {
  std::string status = s.row_text(25);
  size_t at = status.find("- line");
  int line = -1;
  if (at == std::string::npos || std::sscanf(status.c_str() + at, "- line %d", &line) != 1)
    return -1;
  return line;
}

// The row of the menu's list (17 to 23) drawn brighter than all the others,
// or 0; on the 80 x 25 screen at (origin_col + 1, origin_row + 1).
inline int highlighted_row(const VtermSession& s, int origin_row = 0, int origin_col = 0) {
  auto light = [&](int row) {
    Color c = s.cell(origin_col + 5, origin_row + row).fg;
    return c.r + c.g + c.b;
  };
  for (int row = 17; row <= 23; row++) {
    bool brightest = true;
    for (int other = 17; other <= 23; other++)
      brightest &= other == row || light(other) < light(row);
    if (brightest) return row;
  }
  return 0;
}

// One cell as it looks, as comparable text: its character and colours,
// bold and reverse. A blank shows no foreground (unless reversed), so its
// foreground and boldness are not part of its look.
// A line longer than the terminal still wraps (the reader turns the wrap
// off while its screen is up). Writes over the top rows to see.
inline bool line_wrap_on(VtermSession& s) {
  s.scribble("\x1b[1;1H" + std::string(std::size_t(s.cols()), '-') + "W");
  return s.cell(1, 2).ch == "W";
}

inline std::string cell_text(const Cell& c) {
  if (c.ch == " " && !c.reverse) return " //" + to_string(c.bg);
  return c.ch + "/" + to_string(c.fg) + "/" + to_string(c.bg) + (c.bold ? "/b" : "") +
         (c.reverse ? "/r" : "");
}

// Every cell of the terminal, as one comparable text per row.
inline std::vector<std::string> snapshot(const VtermSession& s) {
  std::vector<std::string> rows;
  for (int row = 1; row <= s.rows(); row++) {
    std::string text;
    for (int col = 1; col <= s.cols(); col++) text += cell_text(s.cell(col, row)) + "|";
    rows.push_back(text);
  }
  return rows;
}

// The 80 x 25 cells whose top left corner is (col0 + 1, row0 + 1), one text each.
inline std::vector<std::string> screen_cells(const VtermSession& s, int col0 = 0, int row0 = 0) {
  std::vector<std::string> cells;
  for (int row = 1; row <= 25; row++)
    for (int col = 1; col <= 80; col++) cells.push_back(cell_text(s.cell(col0 + col, row0 + row)));
  return cells;
}

// What the terminal shows of "\n": ONLCR makes it CR LF.
inline std::string on_terminal(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// The line that says where an installed issue is, with the command to read
// it: the folder quoted there only where a shell would split it.
inline std::string installed_issue_hint(const std::string& folder) {
  bool plain = folder.find_first_not_of(
                   "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._+,:@%=-") ==
               std::string::npos;
  return "quox2: the installed issue is in " + folder + "; to read it: cd " +
         (plain ? folder : testkit::shell_quoted(folder)) + " && quox2";
}

// What a terminal shows of a run that finds no QUOX02.DAT: the message, the
// line end that gives the prompt its own line, and where an installed issue
// is, when `installed_dir` (the reader's own) holds one.
inline std::string missing_file_output(
    const std::string& installed_dir = QUOX2_INSTALLED_ISSUE_DIR) {
  std::string out = "error! enable to open QUOX02.DAT.\r\n";
  struct stat there;
  if (stat((installed_dir + "/QUOX02.DAT").c_str(), &there) == 0 && S_ISREG(there.st_mode))
    out += installed_issue_hint(installed_dir) + "\r\n";
  return out;
}

// A wait status in words, for failure messages.
inline std::string describe(int status) {
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("signal ") + strsignal(WTERMSIG(status));
  return "status " + std::to_string(status);
}

// `command` (for sh, so every path in it goes through shell_quoted) run in a
// new 80 x 25 tmux session on the server `socket`, configured by `conf`,
// from the bundled issue's folder.
inline StartOptions in_tmux(const std::string& socket, const std::string& conf,
                            const std::string& command) {
  StartOptions o;
  o.argv = {"/usr/bin/tmux", "-L", socket, "-f", conf, "new-session", "-x", "80", "-y", "25",
            command};
  o.cwd = kIssueDir;
  return o;
}

inline StartOptions shell(const std::string& script) {
  StartOptions o;
  o.argv = {"/bin/sh", "-c", script, "sh"};
  return o;
}

}  // namespace
}  // namespace e2e
