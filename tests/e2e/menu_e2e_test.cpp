// SPDX-License-Identifier: GPL-2.0-or-later
// A whole session of build/quox2 on the bundled issue, in a pseudo-terminal
// under a real terminal emulator: keys and xterm mouse reports typed in,
// the emulator's cells and modes read back. One run goes through tmux.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "testing/vga.h"
#include "tests/e2e/case_support.h"

namespace {

using e2e::in_menu;
using e2e::in_viewer;
using e2e::kIssueDir;
using e2e::quox2;
using e2e::shell_quoted;
using e2e::VtermSession;

const std::string kDown = "\x1b[B", kUp = "\x1b[A", kPgDn = "\x1b[6~", kEnter = "\r";
const std::string kTab = "\t", kEsc = "\x1b";

std::string press(int col, int row) {
  return "\x1b[<0;" + std::to_string(col) + ";" + std::to_string(row) + "M";
}
std::string release(int col, int row) {
  return "\x1b[<0;" + std::to_string(col) + ";" + std::to_string(row) + "m";
}

// The PC colour number a cell shows: the terminal's 16 colours in ANSI
// order, or the 256-colour entries nearest the VGA palette.
int pc_colour(const e2e::Color& c) {
  if (c.index >= 0 && c.index < 16) return testkit::kAnsiOfPc[c.index & 7] + (c.index & 8);
  for (int pc = 0; pc < 16; pc++)
    if (c.index == testkit::vga_fixed_colour(pc)) return pc;
  return -1;
}

// The row of the list (17 to 23) drawn in white, or 0.
int white_row(const VtermSession& s, int origin_row = 0, int origin_col = 0) {
  for (int row = 17; row <= 23; row++)
    if (pc_colour(s.cell(origin_col + 5, origin_row + row).fg) == 15) return row;
  return 0;
}

void expect_restored(VtermSession& s) {
  std::optional<termios> now = s.termios_now();
  ASSERT_TRUE(now.has_value());
  EXPECT_EQ(e2e::termios_diff(s.termios_before(), *now), "");
  EXPECT_TRUE(s.cursor_visible());
  EXPECT_FALSE(s.altscreen());
  EXPECT_EQ(s.mouse_mode(), VTERM_PROP_MOUSE_NONE);
  EXPECT_TRUE(e2e::line_wrap_on(s));
}

TEST(MenuSession, BrowseReadClickScrollSwitchAndLeave) {
  VtermSession s;
  s.start(quox2());
  ASSERT_TRUE(s.wait_until([&] { return s.row_text(25).find("mouse: yes") != std::string::npos; }))
      << s.screen_text();
  EXPECT_TRUE(s.altscreen());
  EXPECT_NE(s.mouse_mode(), VTERM_PROP_MOUSE_NONE);
  EXPECT_EQ(white_row(s), 17);

  // Keys: down twice, open, page down, back.
  s.send(kDown + kDown);
  ASSERT_TRUE(s.wait_until([&] { return white_row(s) == 19; })) << s.screen_text();
  s.send(kEnter);
  ASSERT_TRUE(s.wait_until([&] { return in_viewer(s); })) << s.screen_text();
  s.send(kPgDn);  // from the first screen, one line: the first line of page 2
  ASSERT_TRUE(s.wait_until([&] {
    return s.row_text(25).find("line  16 of") != std::string::npos &&
           s.row_text(25).find("page   2 of") != std::string::npos;
  })) << s.row_text(25);
  s.send(kEsc);
  ASSERT_TRUE(s.wait_until([&] { return in_menu(s) && white_row(s) == 19; })) << s.screen_text();

  // A double click on row 21 opens entry 4 (element 2 + 2 rows).
  s.send(press(30, 21) + release(30, 21) + press(30, 21) + release(30, 21));
  ASSERT_TRUE(s.wait_until([&] { return in_viewer(s); })) << s.screen_text();
  s.send(kEnter);
  ASSERT_TRUE(s.wait_until([&] { return in_menu(s) && white_row(s) == 21; })) << s.screen_text();

  // Holding the button on the down arrow scrolls the list.
  std::string top_before = s.row_text(17);
  // (The viewer took the double click's last release, so the menu's first
  // poll after it may still think the button is down; a release first
  // makes the press a new one whenever it arrives.)
  s.send(release(79, 23) + press(79, 23));
  ASSERT_TRUE(s.wait_until([&] { return s.row_text(17) != top_before; }, 10000)) << s.screen_text();
  s.send(release(79, 23));
  s.pump(200);
  EXPECT_EQ(white_row(s), 23);

  // Tab to the ansi screens and back: the list stays.
  std::string list_row = s.row_text(20);
  s.send(kTab);
  ASSERT_TRUE(s.wait_until([&] { return pc_colour(s.cell(1, 16).fg) == 8; }, 10000))
      << s.screen_text();
  s.pump(1200);  // the reveal: 25 steps of 35 ms
  EXPECT_EQ(s.row_text(20), list_row);
  s.send(kTab);
  ASSERT_TRUE(s.wait_until([&] { return pc_colour(s.cell(1, 16).fg) == 7; }, 10000))
      << s.screen_text();
  s.pump(1200);
  EXPECT_EQ(s.row_text(20), list_row);

  // Esc and "n": the box comes and goes; Esc and "y": the closing screen.
  s.send(kEsc);
  ASSERT_TRUE(s.wait_for_text("exit quoxmerindal magazine [Y/n] :")) << s.screen_text();
  s.send("n");
  ASSERT_TRUE(s.wait_until([&] { return !s.screen_contains("exit quoxmerindal"); }));
  s.send(kEsc);
  ASSERT_TRUE(s.wait_for_text("exit quoxmerindal magazine [Y/n] :"));
  s.send("y");
  std::optional<int> status = s.wait_exit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  EXPECT_NE(s.row_text(1).find("quoxmerindal magazine"), std::string::npos);
  EXPECT_EQ(s.row_text(2), "continuing the fine tradition.");
  EXPECT_EQ(s.cursor(), (e2e::Pos{1, 3}));  // the prompt on a line of its own
  expect_restored(s);
}

// Line steps reach the terminal as scrolls of the text window: the rows the
// emulator shows must be the article's own lines, and the frame beside them
// must be the picture's, after every step.
TEST(MenuSession, TheViewerScrollsTheTextExactly) {
  std::ifstream source(kIssueDir + "/articles/05-unix-for-dummie.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(source, line);) lines.push_back(line);
  ASSERT_GT(lines.size(), 40u);
  for (const char* mode : {"/ascii", "/ansi"}) {
    VtermSession s;
    s.start(quox2(kIssueDir, {mode}));
    ASSERT_TRUE(s.wait_until([&] { return in_menu(s); })) << s.screen_text();
    s.send(kDown + kDown + kDown + kDown + kEnter);
    ASSERT_TRUE(s.wait_until([&] { return in_viewer(s); })) << s.screen_text();
    // The status row can come in before the rest of the frame (a frame of
    // the whole screen reaches the terminal in more than one read): the
    // frame is taken once the program has written it all.
    ASSERT_TRUE(s.settle());
    std::vector<std::string> frame;
    for (int row = 9; row <= 23; row++)
      frame.push_back(s.cell(78, row).ch + s.cell(79, row).ch + s.cell(80, row).ch);
    auto trimmed = [](std::string t) { return t.erase(t.find_last_not_of(' ') + 1); };
    const struct {
      std::string keys;
      int bottom;
    } steps[] = {{kDown, 16},     {kDown + kDown + kDown, 19},
                 {kUp, 18},       {"\x1b[6~", 31},
                 {kUp + kUp, 29}, {"\x1b[5~", 15},
                 {kDown, 16}};
    for (const auto& step : steps) {
      s.send(step.keys);
      char status[16];
      std::snprintf(status, sizeof status, "line %3d of", step.bottom);
      ASSERT_TRUE(s.wait_until([&] { return s.row_text(25).find(status) != std::string::npos; }))
          << mode << " " << s.row_text(25);
      s.pump(50);
      for (int row = 9; row <= 23; row++) {
        std::string text;
        for (int col = 1; col <= 77; col++) text += s.cell(col, row).ch;
        EXPECT_EQ(trimmed(text), trimmed(lines[std::size_t(step.bottom - 23 + row - 1)]))
            << mode << ", bottom line " << step.bottom << ", row " << row;
        EXPECT_EQ(s.cell(78, row).ch + s.cell(79, row).ch + s.cell(80, row).ch,
                  frame[std::size_t(row - 9)])
            << mode << ", row " << row;
      }
    }
  }
}

TEST(MenuSession, AltXLeavesFromTheMenu) {
  VtermSession s;
  s.start(quox2(kIssueDir, {"/ansi"}));
  ASSERT_TRUE(s.wait_until([&] { return in_menu(s); })) << s.screen_text();
  EXPECT_EQ(pc_colour(s.cell(1, 16).fg), 8);  // the ansi frame is dark grey
  s.send("\x1bx");
  std::optional<int> status = s.wait_exit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  expect_restored(s);
}

// tmux in the pseudo-terminal, the reader in a tmux pane: mouse reports go
// from the emulator to tmux and from tmux to the reader.
TEST(MenuSession, InsideTmux) {
  if (std::system("command -v tmux >/dev/null") != 0) GTEST_SKIP() << "tmux is not installed";
  std::string socket = "quox2-e2e-" + std::to_string(getpid());
  std::string conf = "/tmp/" + socket + ".conf";
  FILE* f = std::fopen(conf.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs(
      "set -g mouse on\nset -g status off\nset -g remain-on-exit on\n"
      "set -g default-terminal tmux-256color\nset -g escape-time 10\n",
      f);
  std::fclose(f);
  VtermSession s;
  s.start(e2e::in_tmux(socket, conf,
                       "cd " + shell_quoted(kIssueDir) + " && " + shell_quoted(QUOX2_BINARY) +
                           "; echo status=$?; sleep 60"));
  ASSERT_TRUE(
      s.wait_until([&] { return s.row_text(25).find("mouse: yes") != std::string::npos; }, 10000))
      << s.screen_text();
  s.send(press(30, 20) + release(30, 20));
  ASSERT_TRUE(s.wait_until([&] { return white_row(s) == 20; })) << s.screen_text();
  s.send(press(30, 20) + release(30, 20));  // the second click of a double click
  ASSERT_TRUE(s.wait_until([&] { return in_viewer(s); })) << s.screen_text();
  s.send(kEsc);
  ASSERT_TRUE(s.wait_until([&] { return in_menu(s); })) << s.screen_text();
  s.send("\x1bx");
  ASSERT_TRUE(s.wait_for_text("status=0", 10000)) << s.screen_text();
  EXPECT_TRUE(s.screen_contains("continuing the fine tradition.")) << s.screen_text();
  std::string query = "tmux -L " + shell_quoted(socket) +
                      " display -p '#{alternate_on} #{mouse_any_flag} #{cursor_flag}' > " +
                      shell_quoted("/tmp/" + socket + ".out");
  ASSERT_EQ(std::system(query.c_str()), 0);
  std::ifstream in("/tmp/" + socket + ".out");
  std::string modes;
  std::getline(in, modes);
  EXPECT_EQ(modes, "0 0 1");  // normal screen, no mouse reporting, cursor on
  std::system(("tmux -L " + shell_quoted(socket) + " kill-server 2>/dev/null").c_str());
  std::remove(conf.c_str());
  std::remove(("/tmp/" + socket + ".out").c_str());
}

}  // namespace
