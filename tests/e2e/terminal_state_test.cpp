// SPDX-License-Identifier: GPL-2.0-or-later
// Attacks on the terminal side of the reader, in a pseudo-terminal under a
// real terminal emulator, each with the terminal's state checked after: a
// button held with no release, a signal while the terminal reads nothing
// and its file is non-blocking, a start in the background, and output
// processing left on by the user.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/run_support.h"

namespace e2e {
namespace {

double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// ---------------------------------------------------------------------------
// A press with no release (a button held, or the release lost on the way):
// the reader sleeps between the ticks of its clock instead of spinning, and
// the arrows still repeat at their own pace.

TEST(HeldButton, SleepsBetweenClockTicksAndKeepsTheArrowRepeat) {
  VtermSession s;
  s.start(quox2());
  ASSERT_TRUE(s.wait_until([&] { return in_menu(s); }, 10000));
  s.send("\x1b[<0;30;20M");  // pressed on the list, never released
  ASSERT_TRUE(s.wait_until([&] { return highlighted_row(s) == 20; })) << s.screen_text();
  s.settle();
  double cpu_before = cpu_ms(s);
  long wakeups_before = s.wakeups().value_or(0);
  auto begun = Clock::now();
  s.pump(2000);
  double seconds = seconds_since(begun);
  double cpu = cpu_ms(s) - cpu_before;
  double wakeups = double(s.wakeups().value_or(0) - wakeups_before) / seconds;
  measured("held_cpu_ms_per_s", cpu / seconds, "ms of CPU a second with a button held");
  measured("held_wakeups_per_s", wakeups, "wake-ups a second with a button held");
  EXPECT_LT(cpu / seconds, 100) << "it spins while the button is held";
  EXPECT_LE(wakeups, 25) << "more wake-ups than the clock's 18.2 ticks a second";
  s.send("\x1b[<0;30;20m");
  s.settle();

  // Held on the viewer's down arrow: a line every 35 ms, never faster.
  s.send("\x1b[A\x1b[A\x1b[A\r");  // the first article, the longest
  ASSERT_TRUE(s.wait_until([&] { return in_viewer(s) && bottom_line(s) == 15; }));
  auto pressed = Clock::now();
  s.send("\x1b[<0;79;23M");
  s.pump(700);
  s.send("\x1b[<0;79;23m");
  double held = seconds_since(pressed);
  s.settle();
  int steps = bottom_line(s) - 15;
  measured("arrow_steps", steps, "lines scrolled in the hold");
  EXPECT_GE(steps, 3) << "the arrow did not repeat";
  EXPECT_LE(steps, int(held * 1000 / 35) + 2) << "faster than a line every 35 ms in " << held;
  int after_release = bottom_line(s);
  s.pump(300);
  EXPECT_EQ(bottom_line(s), after_release) << "still scrolling after the release";
  s.send("\x1b");
  ASSERT_TRUE(s.wait_until([&] { return in_menu(s); }));
  s.send("\x1bx");
  ASSERT_TRUE(s.wait_exit().has_value());
  EXPECT_EQ(not_restored(s), "");
}

// ---------------------------------------------------------------------------
// SIGTERM while the terminal reads nothing and its file is non-blocking, so
// that the reader's writes fail with EAGAIN: the restore waits for room and
// arrives once the terminal reads again. Both ways a file can be.

class SignalWhileBlocked : public testing::TestWithParam<bool> {};

TEST_P(SignalWhileBlocked, RestoresOnceTheTerminalReads) {
  TempDir dir;
  dir.write("QUOX02.DAT", dense_issue());
  StartOptions o = quox2(dir.path());
  o.nonblocking = GetParam();
  VtermSession s;
  s.start(o);
  ASSERT_TRUE(s.wait_until([&] { return in_menu(s); }, 10000));
  s.send("\r");
  ASSERT_TRUE(s.wait_until([&] { return in_viewer(s); }));
  s.settle();
  // Pages of three-byte glyphs, more than the terminal's buffer holds.
  std::string keys;
  for (int i = 0; i < 25; i++) keys += "\x1b[6~";
  s.send_unread(keys);
  s.stall(1500);
  ASSERT_GT(s.unread_output(), 4000u) << "nothing blocked";
  s.signal(SIGTERM);
  s.stall(1000);
  auto status = s.wait_exit(10000);
  ASSERT_TRUE(status.has_value()) << "did not end";
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << describe(*status);
  EXPECT_EQ(not_restored(s), "");
}

INSTANTIATE_TEST_SUITE_P(Terminal, SignalWhileBlocked, testing::Values(false, true),
                         [](const auto& info) {
                           return std::string(info.param ? "non_blocking" : "blocking");
                         });

// ---------------------------------------------------------------------------
// `quox2 &` in a job-control shell: it stops before it writes a byte or
// changes a mode, stops again when only continued, and after `fg` starts as
// usual.

TEST(Background, StopsBeforeItsFirstWriteAndStartsAfterFg) {
  StartOptions o = quox2();
  o.job = Job::kBackground;
  VtermSession s;
  s.start(o);
  ASSERT_TRUE(s.wait_stopped(10000)) << "it did not stop; screen:\n" << s.screen_text();
  EXPECT_EQ(s.stop_signal(), SIGTTOU);
  EXPECT_EQ(s.log(), "") << "written from the background";
  EXPECT_TRUE(s.cursor_visible());
  auto now = s.termios_now();
  ASSERT_TRUE(now.has_value());
  EXPECT_EQ(termios_diff(s.termios_before(), *now), "");

  s.signal(SIGCONT);  // `bg`: still not its terminal
  ASSERT_TRUE(s.wait_stopped(10000)) << "it did not stop again";
  EXPECT_EQ(s.log(), "");

  ASSERT_TRUE(s.foreground());
  ASSERT_TRUE(s.wait_until([&] { return in_menu(s); }, 10000)) << s.screen_text();
  EXPECT_NE(s.log().find("quoxmerindal magazine"), std::string::npos) << "no banner";
  EXPECT_FALSE(s.cursor_visible());
  s.send("\x1b");
  ASSERT_TRUE(s.wait_for_text(kExitQuestion));
  s.send("y");
  auto status = s.wait_exit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe(*status);
  EXPECT_EQ(not_restored(s), "");
}

// ---------------------------------------------------------------------------
// Output processing left on by the user (stty ocrnl olcuc, onlret, onocr):
// the screen exactly as on a plain terminal, and the settings back after.

struct OutputModesCase {
  const char* name;
  const char* stty;
  tcflag_t flags;
};

class OutputModes : public testing::TestWithParam<OutputModesCase> {};

std::vector<std::string> menu_and_viewer(VtermSession& s) {
  std::vector<std::string> rows;
  if (!s.wait_until([&] { return in_menu(s); }, 10000)) return {"no menu"};
  s.send("\x1b[B\x1b[B");
  s.settle();
  for (int row = 1; row <= 25; row++) rows.push_back(s.row_text(row, false));
  s.send("\r");
  if (!s.wait_until([&] { return in_viewer(s); })) return {"no viewer"};
  s.send("\x1b[B\x1b[6~");
  s.settle();
  for (int row = 1; row <= 25; row++) rows.push_back(s.row_text(row, false));
  return rows;
}

TEST_P(OutputModes, LeaveTheScreenExactAndComeBack) {
  const OutputModesCase& c = GetParam();
  VtermSession plain;
  plain.start(quox2());
  std::vector<std::string> want = menu_and_viewer(plain);
  ASSERT_GT(want.size(), 2u) << want[0];

  StartOptions o = shell(std::string("stty ") + c.stty + " && exec " + shell_quoted(QUOX2_BINARY));
  o.cwd = kIssueDir;
  VtermSession s;
  s.start(o);
  std::vector<std::string> got = menu_and_viewer(s);
  ASSERT_EQ(got.size(), want.size()) << got[0];
  for (size_t i = 0; i < want.size(); i++)
    EXPECT_EQ(got[i], want[i]) << (i < 25 ? "menu" : "viewer") << " row " << i % 25 + 1;

  s.send("\x1b");
  ASSERT_TRUE(s.wait_until([&] { return in_menu(s); }));
  s.send("\x1bx");
  auto status = s.wait_exit();
  ASSERT_TRUE(status.has_value());
  auto now = s.termios_now();
  ASSERT_TRUE(now.has_value());
  EXPECT_EQ(now->c_oflag & c.flags, c.flags) << "the user's settings were not put back";
  termios expected = s.termios_before();
  expected.c_oflag |= c.flags;
  EXPECT_EQ(termios_diff(expected, *now), "");
  EXPECT_FALSE(s.altscreen());
  EXPECT_TRUE(s.cursor_visible());
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, OutputModes,
    testing::Values(OutputModesCase{"ocrnl_olcuc", "ocrnl olcuc", OCRNL | OLCUC},
                    OutputModesCase{"onlret_onocr", "onlret onocr", ONLRET | ONOCR}),
    CaseName());

// ---------------------------------------------------------------------------
// Left and right margins are used only on a terminal that said it has them,
// in answer to the question asked on taking the screen: libvterm answers;
// a terminal that answers nothing never gets them, and an answer that comes
// late is no key and changes nothing.

struct MarginsCase {
  const char* name;
  bool answers;     // the terminal answers the question itself
  bool late_reply;  // a reply typed in much later
  bool margins;     // line steps between margins
};

class Margins : public testing::TestWithParam<MarginsCase> {};

TEST_P(Margins, OnlyWhenTheTerminalSaidSo) {
  const MarginsCase& c = GetParam();
  StartOptions o = quox2();
  o.answers = c.answers;
  VtermSession s;
  s.start(o);
  ASSERT_TRUE(s.wait_until([&] { return in_menu(s); }, 10000));
  EXPECT_NE(s.log().find("\x1b[?69$p"), std::string::npos) << "the question was not asked";
  if (c.late_reply) {
    s.pump(1500);
    int row = highlighted_row(s);
    s.send("\x1b[?69;2$y");
    s.settle();
    EXPECT_EQ(highlighted_row(s), row) << "the late answer was taken for a key";
    EXPECT_TRUE(in_menu(s));
  }
  s.send("\r");
  ASSERT_TRUE(s.wait_until([&] { return in_viewer(s) && bottom_line(s) == 15; }));
  s.settle();
  std::size_t from = s.log().size();
  for (int i = 0; i < 20; i++) s.send("\x1b[B");
  ASSERT_TRUE(s.wait_until([&] { return bottom_line(s) == 35; })) << s.row_text(25);
  s.settle();
  std::string steps = s.log().substr(from);
  bool used = steps.find("\x1b[1;77s") != std::string::npos;
  EXPECT_EQ(used, c.margins) << "margins " << (used ? "used" : "not used");
  EXPECT_EQ(s.log().find("\x1b[?69h") != std::string::npos, c.margins);
  measured("bytes_per_line_step", double(steps.size()) / 20, "bytes a line step");
  s.send("\x1b");
  ASSERT_TRUE(s.wait_until([&] { return in_menu(s); }));
  s.send("\x1bx");
  ASSERT_TRUE(s.wait_exit().has_value());
  EXPECT_EQ(not_restored(s), "");
  if (c.margins) {
    EXPECT_NE(s.log().rfind("\x1b[?69l"), std::string::npos) << "the margins' mode left on";
  }
}

INSTANTIATE_TEST_SUITE_P(Terminal, Margins,
                         testing::Values(MarginsCase{"answered", true, false, true},
                                         MarginsCase{"never_answered", false, false, false},
                                         MarginsCase{"answered_late", false, true, false}),
                         CaseName());

}  // namespace
}  // namespace e2e
