// SPDX-License-Identifier: GPL-2.0-or-later
// What the shell finds when quox2 has ended: ended by any signal that ends a
// program, or leaving while the terminal's answers to its questions are still
// on their way (resized meanwhile, or never answered), or opening the exit box
// with an Esc that came in the same read as those answers. In each, a shell
// runs quox2 in a pseudo-terminal under libvterm, then says how it ended and
// what was left for it to read; the terminal's modes, its screen, mouse
// reporting and the cursor are compared with how they were before.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "tests/e2e/run_support.h"

namespace e2e {
namespace {

// What quox2 asks on taking the screen of an xterm, and what gives the
// screen back (xterm-256color's rmcup).
const char* const kQuestions = "\x1b[?69$p\x1b[c";
const char* const kLeave = "\x1b[?1049l";
// The answers as xterm gives them: margins reset, then the device attributes.
const char* const kAnswers = "\x1b[?69;2$y\x1b[?64;1;2c";

// The banner's pause before the screen is taken, and the longest the reader
// then waits for the answers; both counted in whole milliseconds, so each
// may end up to one early.
const int kBannerMs = 700;
const int kAnswerWaitMs = 1000;
const int kRoundingMs = 2;

// quox2 run by a shell that then says how it ended ("status=N;") and what
// was waiting for it to read ("LEFT<...>END", as od -c shows it), and leaves
// the modes as quox2 left them. No core files from the crash signals.
StartOptions quox2_then_shell() {
  StartOptions o =
      shell("ulimit -c 0; cd " + shell_quoted(kIssueDir) + " && " + shell_quoted(QUOX2_BINARY) +
            "; echo \"status=$?;\"; saved=$(stty -g); stty -icanon -echo min 0 time 5;"
            " printf 'LEFT<'; od -An -c | tr -d ' \\n'; printf '>END'; stty \"$saved\"");
  return o;
}

struct Afterwards {
  std::string status;        // what the shell's $? said, or "(none)"
  std::string left;          // what the shell read
  std::string not_restored;  // of the terminal, as not_restored() says
};

Afterwards afterwards(VtermSession& s) {
  Afterwards a{"(none)", "(the shell never read)", ""};
  bool read = s.wait_for_log(">END", 20000);
  s.wait_exit(10000);
  const std::string& log = s.log();
  size_t status = log.rfind("status=");
  if (status != std::string::npos)
    a.status = log.substr(status + 7, log.find(';', status) - status - 7);
  size_t left = log.rfind("LEFT<");
  if (read && left != std::string::npos)
    a.left = log.substr(left + 5, log.rfind(">END") - left - 5);
  a.not_restored = not_restored(s);
  return a;
}

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// ---------------------------------------------------------------------------
// Every signal a program can catch whose default action ends it (signal(7)),
// sent to quox2 in the menu once it has read the terminal's answers: it ends
// by that signal with the terminal as it was, and the shell after it reads
// nothing.

struct EndingCase {
  std::string name;
  int sig;
};

std::string signal_name(int sig) {
  if (sig == SIGRTMIN) return "sigrtmin";
  if (sig == SIGRTMAX) return "sigrtmax";
  if (sig > SIGRTMIN && sig < SIGRTMAX) return "sigrtmin_plus_" + std::to_string(sig - SIGRTMIN);
  std::string name = sigabbrev_np(sig);
  for (char& c : name) c = char(std::tolower(c));
  return "sig" + name;
}

std::vector<EndingCase> ending_cases() {
  std::vector<int> signals = {// Term
                              SIGHUP, SIGINT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGPROF,
                              SIGVTALRM, SIGIO, SIGPWR, SIGSTKFLT, SIGRTMIN, SIGRTMIN + 1, SIGRTMAX,
                              // Core
                              SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS,
                              SIGXCPU, SIGXFSZ};
  std::vector<EndingCase> cases;
  for (int sig : signals) cases.push_back({signal_name(sig), sig});
  return cases;
}

class EndingSignal : public testing::TestWithParam<EndingCase> {};

TEST_P(EndingSignal, GivesTheShellItsTerminalBack) {
  const EndingCase& c = GetParam();
  VtermSession s;
  s.start(quox2_then_shell());
  ASSERT_TRUE(s.wait_until([&] { return in_menu(s); }, 10000)) << s.screen_text();
  // A key typed after the answers: once it has moved the highlight, all
  // before it has been read.
  int row = highlighted_row(s);
  s.send("\x1b[B");
  ASSERT_TRUE(s.wait_until([&] { return highlighted_row(s) != row; })) << s.screen_text();
  pid_t quox2_pid = only_child(s.pid());
  ASSERT_GT(quox2_pid, 0) << "no quox2 under the shell";
  ASSERT_EQ(::kill(quox2_pid, c.sig), 0);
  Afterwards a = afterwards(s);
  EXPECT_EQ(a.status, std::to_string(128 + c.sig)) << "not ended by " << strsignal(c.sig);
  EXPECT_EQ(a.not_restored, "");
  EXPECT_EQ(a.left, "");
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal, testing::ValuesIn(ending_cases()), CaseName());

// The same signals before the terminal has answered the questions asked on
// taking the screen: the dying reader reads the answers away first, so the
// shell reads none of them.
class EndingSignalBeforeTheAnswers : public testing::TestWithParam<EndingCase> {};

TEST_P(EndingSignalBeforeTheAnswers, ReadsThemAwayFirst) {
  const EndingCase& c = GetParam();
  StartOptions o = quox2_then_shell();
  o.answers = false;  // the test answers, after the signal
  VtermSession s;
  auto before_start = Clock::now();
  s.start(o);
  ASSERT_TRUE(s.wait_until([&] { return in_menu(s); }, 10000)) << s.screen_text();
  pid_t quox2_pid = only_child(s.pid());
  ASSERT_GT(quox2_pid, 0) << "no quox2 under the shell";
  ASSERT_EQ(::kill(quox2_pid, c.sig), 0);
  // The questions were asked after the banner's pause: answered before
  // this, the answers are surely within the reader's wait.
  if (ms_between(before_start, Clock::now()) >= kBannerMs + kAnswerWaitMs - kRoundingMs)
    GTEST_SKIP() << "the answers could not be sent within the reader's wait";
  s.send(kAnswers);
  Afterwards a = afterwards(s);
  EXPECT_EQ(a.status, std::to_string(128 + c.sig)) << "not ended by " << strsignal(c.sig);
  EXPECT_EQ(a.not_restored, "");
  EXPECT_EQ(a.left, "") << "the answers reached the shell";
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignalBeforeTheAnswers,
                         testing::Values(EndingCase{"sigint", SIGINT},
                                         EndingCase{"sigusr1", SIGUSR1},
                                         EndingCase{"sigsegv", SIGSEGV}),
                         CaseName());

// ---------------------------------------------------------------------------
// Alt-X, typed during the banner, ends the run as soon as the screen is up,
// with the answers to its questions still to come. Resizes come meanwhile,
// each a SIGWINCH: the reader goes on waiting, to the same deadline. Answered
// after the resizes, it leaves once the answers are in and the shell reads
// none of them; never answered, it leaves at the deadline, not before.

struct ExitWaitCase {
  const char* name;
  bool answered;
};

class ExitWait : public testing::TestWithParam<ExitWaitCase> {};

TEST_P(ExitWait, GoesOnThroughResizesToItsDeadline) {
  const ExitWaitCase& c = GetParam();
  StartOptions o = quox2_then_shell();
  o.answers = false;  // the test answers, or not
  VtermSession s;
  auto before_start = Clock::now();
  s.start(o);
  s.send("\x1bx");
  ASSERT_TRUE(s.wait_for_log(kQuestions, 10000)) << "the questions were not asked";
  size_t asked = s.log().find(kQuestions);
  auto left_screen = [&] { return s.log().find(kLeave, asked) != std::string::npos; };
  // Resized back and forth, so each is a change and a signal: a few before
  // the answers, or until the reader leaves when none come.
  const int kResizesBeforeAnswers = 6, kResizeEveryMs = 30, kGiveUpMs = 15000;
  for (int i = 0; !left_screen(); i++) {
    if (c.answered && i == kResizesBeforeAnswers) break;
    if (ms_between(before_start, Clock::now()) > kGiveUpMs) break;
    s.resize(i % 2 == 0 ? 81 : 80, 25);
    s.wait_until(left_screen, kResizeEveryMs);
  }
  size_t answered_at = s.log().size();
  if (c.answered) {
    // Gone already past its deadline: a machine too slow to answer in time.
    if (left_screen() && ms_between(before_start, Clock::now()) >= kBannerMs + kAnswerWaitMs)
      GTEST_SKIP() << "the answers could not be sent within the reader's wait";
    s.send(kAnswers);
  }
  Afterwards a = afterwards(s);
  size_t leave = s.log().find(kLeave, asked);
  ASSERT_NE(leave, std::string::npos) << "the screen was never given back";
  double leave_ms = ms_between(before_start, s.arrival(leave));
  measured("leave_ms", leave_ms, "ms from the start to the screen given back");
  if (c.answered) {
    EXPECT_GE(leave, answered_at) << "left before the answers, at " << leave_ms << " ms";
  } else {
    // The screen is taken after the banner's pause: the wait's deadline is
    // later than this, however slow the machine.
    EXPECT_GE(leave_ms, kBannerMs + kAnswerWaitMs - kRoundingMs) << "the wait was cut short";
  }
  EXPECT_EQ(a.status, "0");
  EXPECT_EQ(a.not_restored, "");
  EXPECT_EQ(a.left, "") << "the answers reached the shell";
}

INSTANTIATE_TEST_SUITE_P(Leaving, ExitWait,
                         testing::Values(ExitWaitCase{"answered_after_resizes", true},
                                         ExitWaitCase{"never_answered", false}),
                         CaseName());

// ---------------------------------------------------------------------------
// An Esc typed as the answers come, in the same read: the answers are taken
// out and the Esc opens the exit box; "y" then ends the run as usual.

struct EscCase {
  const char* name;
  const char* bytes;
};

class EscAmongAnswers : public testing::TestWithParam<EscCase> {};

TEST_P(EscAmongAnswers, OpensTheExitBox) {
  StartOptions o = quox2_then_shell();
  o.answers = false;  // the test answers, with the key
  VtermSession s;
  s.start(o);
  ASSERT_TRUE(s.wait_for_log(kQuestions, 10000)) << "the questions were not asked";
  ASSERT_TRUE(s.wait_until([&] { return in_menu(s); })) << s.screen_text();
  s.send(GetParam().bytes);
  ASSERT_TRUE(s.wait_for_text(kExitQuestion)) << "the Esc was lost; screen:\n" << s.screen_text();
  s.send("y");
  Afterwards a = afterwards(s);
  EXPECT_EQ(a.status, "0");
  EXPECT_EQ(a.not_restored, "");
  EXPECT_EQ(a.left, "");
}

INSTANTIATE_TEST_SUITE_P(Answers, EscAmongAnswers,
                         testing::Values(EscCase{"before_them", "\x1b\x1b[?69;2$y\x1b[?64;1;2c"},
                                         EscCase{"between_them", "\x1b[?69;2$y\x1b\x1b[?64;1;2c"}),
                         CaseName());

}  // namespace
}  // namespace e2e
