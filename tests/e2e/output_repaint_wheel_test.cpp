// SPDX-License-Identifier: GPL-2.0-or-later
// What a newcomer meets around the reader, in a pseudo-terminal under a
// real terminal emulator: the shell's prompt on a line of its own after the
// program's output (and the exact bytes through a pipe), the installed
// issue named when QUOX02.DAT is missing, Ctrl-L, the notice of a terminal
// too small, and the mouse wheel.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/case_support.h"

namespace e2e {
namespace {

const std::string kMessage = "error! enable to open QUOX02.DAT.";

// ---------------------------------------------------------------------------
// The program's last output ends inside a line: on a terminal one line end
// follows it, so the prompt starts a line of its own; through a pipe or into
// a file the bytes are exactly the program's.

struct LastOutputCase {
  const char* name;
  std::vector<std::string> args;
  bool data_file;
  int status;
};

class LastOutput : public testing::TestWithParam<LastOutputCase> {};

TEST_P(LastOutput, EndsItsLineOnATerminalAndIsExactThroughAPipe) {
  const LastOutputCase& c = GetParam();
  TempDir dir;
  if (c.data_file) dir.write("QUOX02.DAT", "\xED 1\nonly\n");

  std::string args;
  for (const std::string& a : c.args) args += " " + shell_quoted(a);
  VtermSession piped;
  piped.start(shell("cd " + shell_quoted(dir.path()) + " && " + shell_quoted(QUOX2_BINARY) + args +
                    " 2>/dev/null | cat > out"));
  ASSERT_TRUE(piped.wait_exit().has_value());
  std::string bytes = read_file(dir.file("out"));
  ASSERT_FALSE(bytes.empty());
  EXPECT_NE(bytes.back(), '\n') << "a line end added to a pipe";
  bool missing = c.status == 1;
  if (missing) {
    EXPECT_EQ(bytes, kMessage);
  }

  StartOptions o = quox2(dir.path(), c.args);
  VtermSession s;
  s.start(o);
  auto status = s.wait_exit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == c.status) << *status;
  EXPECT_EQ(s.log(), missing ? missing_file_output() : on_terminal(bytes + "\n"));
  EXPECT_EQ(s.cursor().col, 1) << "the prompt would start inside the last line";
  EXPECT_EQ(s.row_text(s.cursor().row), "") << "the prompt's line is not empty";
}

INSTANTIATE_TEST_SUITE_P(Output, LastOutput,
                         testing::Values(LastOutputCase{"help", {"/?"}, true, 0},
                                         LastOutputCase{"help_without_file", {"-?"}, false, 0},
                                         LastOutputCase{"missing_file", {}, false, 1}),
                         CaseName());

// A reader whose installed issue exists names it on standard error, and
// standard output still carries the message alone.
TEST(InstalledIssue, IsNamedOnStandardErrorWhenTheFolderHasNoDataFile) {
  const std::string installed = QUOX2_PROBE_ISSUE_DIR;
  mkdir(installed.c_str(), 0755);
  struct stat there;
  if (stat((installed + "/QUOX02.DAT").c_str(), &there) != 0)
    std::ofstream(installed + "/QUOX02.DAT", std::ios::binary) << "\xED 1\nan article\n";
  TempDir dir;

  VtermSession s;
  StartOptions o = quox2(dir.path());
  o.argv[0] = QUOX2_PROBE_BINARY;
  s.start(o);
  auto status = s.wait_exit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status;
  std::string hint = installed_issue_hint(installed);
  EXPECT_EQ(s.log(), kMessage + "\r\n" + hint + "\r\n");
  // The command it gives takes a shell to that folder, whatever its path
  // holds (a clone in "my q'uox2" puts a space and a quote in it).
  std::string command = hint.substr(hint.find("cd "));
  command = command.substr(0, command.rfind(" && quox2")) + " && pwd -P";
  FILE* shell_run = popen(command.c_str(), "r");
  ASSERT_NE(shell_run, nullptr);
  char where[4096] = {};
  std::size_t got = std::fread(where, 1, sizeof where - 1, shell_run);
  pclose(shell_run);
  char real[4096];
  ASSERT_NE(realpath(installed.c_str(), real), nullptr);
  EXPECT_EQ(std::string(where, got), std::string(real) + "\n") << command;

  VtermSession apart;
  apart.start(shell("cd " + shell_quoted(dir.path()) + " && " + shell_quoted(QUOX2_PROBE_BINARY) +
                    " > out 2> err"));
  ASSERT_TRUE(apart.wait_exit().has_value());
  EXPECT_EQ(read_file(dir.file("out")), kMessage);
  EXPECT_EQ(read_file(dir.file("err")), hint + "\n");

  // In the installed folder itself, with the file there, it simply runs.
  VtermSession inside;
  StartOptions in_folder = quox2(installed);
  in_folder.argv[0] = QUOX2_PROBE_BINARY;
  inside.start(in_folder);
  ASSERT_TRUE(inside.wait_until([&] { return in_menu(inside); }, 10000)) << inside.screen_text();
  inside.send("\x1bx");
  ASSERT_TRUE(inside.wait_exit().has_value());
  EXPECT_EQ(inside.log().find("installed issue"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Ctrl-L repaints every cell, in the menu and in the viewer; the routines
// never see it.

TEST(CtrlL, RepaintsEveryCell) {
  VtermSession s;
  s.start(quox2(kIssueDir, {"/ansi"}));
  ASSERT_TRUE(s.wait_until([&] { return in_menu(s); }, 10000));
  s.send("\x1b[B\x1b[B");
  s.settle();
  for (bool viewer : {false, true}) {
    SCOPED_TRACE(viewer ? "viewer" : "menu");
    if (viewer) {
      s.send("\r");
      ASSERT_TRUE(s.wait_until([&] { return in_viewer(s); }));
      s.send("\x1b[B");
    }
    s.settle();
    std::vector<std::string> before = snapshot(s);
    // Something else draws on the terminal: the reader cannot know.
    s.scribble("\x1b[0m\x1b[2J\x1b[5;5Hsomebody else's text\x1b[44m\x1b[20;1H\x1b[K");
    s.pump(100);
    ASSERT_NE(snapshot(s), before);
    s.send("\x0c");
    EXPECT_TRUE(s.wait_until([&] { return snapshot(s) == before; })) << s.screen_text();
  }
  s.send("\x1b");  // Ctrl-L was no key: Esc leaves the viewer at once
  ASSERT_TRUE(s.wait_until([&] { return in_menu(s); }));
  EXPECT_EQ(highlighted_row(s), 19);
  s.send("\x1bx");
  ASSERT_TRUE(s.wait_exit().has_value());
  EXPECT_EQ(not_restored(s), "");
}

// ---------------------------------------------------------------------------
// A terminal too small: the notice says what is needed and how to leave,
// centred, broken only between words; Esc then y leaves as it says.

struct SmallCase {
  const char* name;
  int cols, rows;
  std::vector<std::string> lines;
};

class TooSmall : public testing::TestWithParam<SmallCase> {};

TEST_P(TooSmall, SaysHowToLeave) {
  const SmallCase& c = GetParam();
  StartOptions o = quox2(kIssueDir);
  o.cols = c.cols;
  o.rows = c.rows;
  VtermSession s;
  s.start(o);
  int top = (c.rows - int(c.lines.size())) / 2 + 1;
  auto shown = [&] {
    for (size_t i = 0; i < c.lines.size(); i++) {
      std::string row = s.row_text(top + int(i), false);
      std::string want = std::string(size_t(c.cols) - c.lines[i].size(), ' ');
      want.insert(want.size() / 2, c.lines[i]);
      if (row != want) return false;
    }
    return true;
  };
  ASSERT_TRUE(s.wait_until(shown, 10000)) << s.screen_text();
  for (int row = 1; row <= c.rows; row++)
    if (row < top || row >= top + int(c.lines.size())) {
      EXPECT_EQ(s.row_text(row), "") << "row " << row;
    }
  s.send("\x1b");
  s.settle();
  s.send("y");
  auto status = s.wait_exit();
  ASSERT_TRUE(status.has_value()) << "Esc then y did not leave";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  EXPECT_EQ(not_restored(s), "");
}

INSTANTIATE_TEST_SUITE_P(
    Notice, TooSmall,
    testing::Values(
        SmallCase{"80x24",
                  80,
                  24,
                  {"quox2 needs a terminal of at least 80 x 25; this one is 80 x 24. To leave:",
                   "Ctrl-C, or Esc then y."}},
        SmallCase{"30x25",
                  30,
                  25,
                  {"quox2 needs a terminal of at", "least 80 x 25; this one is",
                   "30 x 25. To leave: Ctrl-C, or", "Esc then y."}},
        SmallCase{
            "20x5",
            20,
            5,
            {"quox2 needs 80 x 25;", "this one is 20 x 5.", "To leave: Ctrl-C, or", "Esc then y."}},
        SmallCase{"20x2", 20, 2, {"To leave: Ctrl-C, or", "Esc then y."}}),
    CaseName());

// ---------------------------------------------------------------------------
// The wheel does what the terminal does without mouse reporting: a notch is
// Up or Down, one in the menu, three in the viewer.

TEST(Wheel, IsOneStepInTheMenuAndThreeLinesInTheViewer) {
  VtermSession s;
  s.start(quox2(kIssueDir));
  ASSERT_TRUE(s.wait_until([&] { return in_menu(s); }, 10000));
  const char* const down = "\x1b[<65;30;20M";
  const char* const up = "\x1b[<64;30;20M";
  s.send(std::string(down) + down);
  EXPECT_TRUE(s.wait_until([&] { return highlighted_row(s) == 19; })) << highlighted_row(s);
  s.send(up);
  EXPECT_TRUE(s.wait_until([&] { return highlighted_row(s) == 18; })) << highlighted_row(s);
  s.send("\x1b[A\r");  // the first article is the longest of the first seven
  ASSERT_TRUE(s.wait_until([&] { return in_viewer(s); }));
  ASSERT_TRUE(s.wait_until([&] { return bottom_line(s) == 15; })) << s.row_text(25);
  s.send(std::string(down) + down);
  EXPECT_TRUE(s.wait_until([&] { return bottom_line(s) == 21; })) << s.row_text(25);
  s.send(up);
  EXPECT_TRUE(s.wait_until([&] { return bottom_line(s) == 18; })) << s.row_text(25);
  s.send("\x1b");
  ASSERT_TRUE(s.wait_until([&] { return in_menu(s); }));
  s.send(down);
  EXPECT_TRUE(s.wait_until([&] { return highlighted_row(s) == 18; })) << "one step again";
  s.send("\x1bx");
  ASSERT_TRUE(s.wait_exit().has_value());
  EXPECT_EQ(not_restored(s), "");
}

}  // namespace
}  // namespace e2e
