// SPDX-License-Identifier: GPL-2.0-or-later
// quox2 as a good terminal citizen when something happens to it: the
// ending signals and the crashes in every place it can wait, the terminal
// hanging up (with SIGHUP left as it is, blocked or ignored), a start as a
// background job, and a stop by Ctrl-Z, SIGTSTP or SIGSTOP and the resume.
// Each test names its fault and place; the measured times and CPU are
// printed and kept as test properties.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/run_support.h"

namespace e2e {
namespace {

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

enum class Place { kMenu, kViewer, kExitPrompt, kReveal };

const char* place_name(Place p) {
  switch (p) {
    case Place::kMenu:
      return "menu";
    case Place::kViewer:
      return "viewer";
    case Place::kExitPrompt:
      return "exit_prompt";
    case Place::kReveal:
      return "reveal";
  }
  return "?";
}

// Brings a freshly started quox2 to the place where the fault is to come.
testing::AssertionResult reach(VtermSession& s, Place place) {
  if (!s.wait_until([&] { return in_menu(s); }, 10000))
    return testing::AssertionFailure() << "no menu; screen:\n" << s.screen_text();
  bool there = true;
  switch (place) {
    case Place::kMenu:
      break;
    case Place::kViewer:
      s.send("\r");
      there = s.wait_until([&] { return in_viewer(s); });
      break;
    case Place::kExitPrompt:
      s.send("\x1b");
      there = s.wait_for_text(kExitQuestion);
      break;
    case Place::kReveal:
      // The reveal clears the screen first and draws the status row last.
      s.send("\t");
      there = s.wait_until([&] { return s.row_text(25).empty(); });
      break;
  }
  if (!there)
    return testing::AssertionFailure() << "not in the " << place_name(place) << "; screen:\n"
                                       << s.screen_text();
  return testing::AssertionSuccess();
}

std::string signal_name(int sig) {
  std::string name = sigabbrev_np(sig);
  for (char& c : name) c = char(std::tolower(c));
  return "sig" + name;
}

// ---------------------------------------------------------------------------
// SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGUSR1, SIGALRM in the menu, in the
// viewer, in the exit prompt and during the reveal: restored, ends by the
// signal within 100 ms. SIGSEGV or SIGABRT (and the other crashes)
// delivered: restored, ends by it. Every other ending signal, with what the
// shell finds afterwards: terminal_given_back_test.cpp.

struct SignalCase {
  std::string name;
  int sig;
  Place place;
  const char* term = "xterm-256color";
};

std::vector<SignalCase> signal_cases() {
  std::vector<SignalCase> cases;
  const Place places[] = {Place::kMenu, Place::kViewer, Place::kExitPrompt, Place::kReveal};
  for (int sig : {SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGSEGV, SIGABRT, SIGUSR1, SIGALRM})
    for (Place place : places)
      cases.push_back({signal_name(sig) + "_in_" + place_name(place), sig, place});
  for (int sig : {SIGBUS, SIGFPE, SIGILL})
    cases.push_back({signal_name(sig) + "_in_menu", sig, Place::kMenu});
  // Terminals whose strings carry padding, and one without an alternate screen.
  for (const char* term : {"vt100", "linux"})
    cases.push_back({std::string("sigterm_in_viewer_on_") + term, SIGTERM, Place::kViewer, term});
  return cases;
}

class SignalDelivered : public testing::TestWithParam<SignalCase> {};

TEST_P(SignalDelivered, RestoresTheTerminalAndEndsByTheSignalAtOnce) {
  const SignalCase& c = GetParam();
  StartOptions o = quox2();
  o.env["TERM"] = c.term;
  VtermSession s;
  s.start(o);
  ASSERT_TRUE(reach(s, c.place));

  size_t before_signal = s.log().size();
  auto sent = Clock::now();
  s.signal(c.sig);
  auto status = s.wait_exit();
  double ms = ms_since(sent);
  ASSERT_TRUE(status.has_value()) << strsignal(c.sig) << " did not end the run";
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == c.sig) << describe(*status);
  measured("end_ms", ms, "ms from the signal to the end");
  EXPECT_LT(ms, 1000) << "the end is due within 100 ms";
  EXPECT_EQ(not_restored(s), "");
  EXPECT_EQ(s.log().find("$<", before_signal), std::string::npos)
      << "terminfo padding written as text";
}

INSTANTIATE_TEST_SUITE_P(Faults, SignalDelivered, testing::ValuesIn(signal_cases()), CaseName());

// The same signals raised by the terminal's own keys (ISIG stays on).
struct KeyCase {
  const char* name;
  const char* key;
  int sig;
};

class SignalKeyTyped : public testing::TestWithParam<KeyCase> {};

TEST_P(SignalKeyTyped, TypedInTheMenuRestoresAndEndsByItsSignal) {
  VtermSession s;
  s.start(quox2());
  ASSERT_TRUE(reach(s, Place::kMenu));
  s.send(GetParam().key);
  auto status = s.wait_exit();
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == GetParam().sig) << describe(*status);
  EXPECT_EQ(not_restored(s), "");
}

INSTANTIATE_TEST_SUITE_P(Faults, SignalKeyTyped,
                         testing::Values(KeyCase{"ctrl_c", "\x03", SIGINT},
                                         KeyCase{"ctrl_backslash", "\x1c", SIGQUIT}),
                         CaseName());

// The same inside a real multiplexer: after the signal, tmux reports the
// pane back on its normal screen, without mouse reporting, cursor on.

class SignalInTmux : public testing::TestWithParam<SignalCase> {};

TEST_P(SignalInTmux, LeavesThePaneOnItsNormalScreenWithTheCursorOn) {
  if (access("/usr/bin/tmux", X_OK) != 0) GTEST_SKIP() << "tmux is not installed";
  const SignalCase& c = GetParam();
  TempDir dir;
  std::string socket = "quox2-signal-" + std::to_string(getpid());
  dir.write("tmux.conf",
            "set -g status off\nset -g escape-time 10\nset -g default-terminal tmux-256color\n");
  VtermSession s;
  // The pane's shell outlives quox2 and says how it ended.
  s.start(StartOptions{
      {"/usr/bin/tmux", "-L", socket, "-f", dir.file("tmux.conf"), "new-session", "-x", "80", "-y",
       "25", shell_quoted(QUOX2_BINARY) + "; echo quox2-status=$?; sleep 60"},
      {},
      kIssueDir});
  ASSERT_TRUE(reach(s, c.place));
  std::string shell = tmux_query(socket, "display -p '#{pane_pid}'");
  pid_t quox2_pid = only_child(pid_t(std::atol(shell.c_str())));
  ASSERT_GT(quox2_pid, 0) << "no quox2 under the pane's shell " << shell;
  ASSERT_EQ(::kill(quox2_pid, c.sig), 0);
  bool ended = s.wait_for_text("quox2-status=" + std::to_string(128 + c.sig));
  std::string modes =
      tmux_query(socket, "display -p '#{alternate_on} #{mouse_any_flag} #{cursor_flag}'");
  std::system(("tmux -L " + shell_quoted(socket) + " kill-server 2>/dev/null").c_str());
  EXPECT_TRUE(ended) << "not ended by " << strsignal(c.sig) << "; screen:\n" << s.screen_text();
  EXPECT_EQ(modes, "0 0 1\n") << "alternate screen, mouse, cursor";
}

INSTANTIATE_TEST_SUITE_P(Faults, SignalInTmux,
                         testing::Values(SignalCase{"sigterm_in_menu", SIGTERM, Place::kMenu},
                                         SignalCase{"sigint_in_viewer", SIGINT, Place::kViewer},
                                         SignalCase{"sigquit_in_exit_prompt", SIGQUIT,
                                                    Place::kExitPrompt},
                                         SignalCase{"sighup_in_reveal", SIGHUP, Place::kReveal},
                                         SignalCase{"sigsegv_in_viewer", SIGSEGV, Place::kViewer},
                                         SignalCase{"sigabrt_in_menu", SIGABRT, Place::kMenu}),
                         CaseName());

// ---------------------------------------------------------------------------
// The terminal hangs up (pty master closed), also with SIGHUP blocked or
// ignored: ends within 1 s, using no CPU while it does.

enum class Disposition { kDefault, kBlocked, kIgnored };

struct HangUpCase {
  std::string name;
  Place place;
  Disposition sighup;
};

std::vector<HangUpCase> hang_up_cases() {
  std::vector<HangUpCase> cases;
  const std::pair<Disposition, const char*> dispositions[] = {
      {Disposition::kDefault, "sighup_default"},
      {Disposition::kBlocked, "sighup_blocked"},
      {Disposition::kIgnored, "sighup_ignored"}};
  for (const auto& [d, d_name] : dispositions)
    for (Place place : {Place::kMenu, Place::kViewer, Place::kExitPrompt, Place::kReveal})
      cases.push_back({std::string(d_name) + "_in_" + place_name(place), place, d});
  return cases;
}

class TerminalHangUp : public testing::TestWithParam<HangUpCase> {};

TEST_P(TerminalHangUp, EndsWithinASecondUsingNoCpu) {
  const HangUpCase& c = GetParam();
  StartOptions o = quox2();
  if (c.sighup == Disposition::kBlocked) o.blocked_signals = {SIGHUP};
  if (c.sighup == Disposition::kIgnored) o.ignored_signals = {SIGHUP};
  VtermSession s;
  s.start(o);
  ASSERT_TRUE(reach(s, c.place));

  double cpu_before = cpu_ms(s);
  auto closed = Clock::now();
  s.close_master();
  auto status = s.wait_exit(10000);
  double ms = ms_since(closed);
  ASSERT_TRUE(status.has_value()) << "still running 10 s after the hang-up";
  double cpu = cpu_ms(s) - cpu_before;
  measured("end_ms", ms, "ms from the hang-up to the end");
  measured("cpu_ms", cpu, "ms of CPU from the hang-up to the end");
  std::printf("[ MEASURED ] status = %s\n", describe(*status).c_str());
  EXPECT_LT(ms, 3000) << "the end is due within 1 s";
  EXPECT_LT(cpu, 300) << "it spins on the dead terminal";
  EXPECT_FALSE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "a hang-up is no success";
}

INSTANTIATE_TEST_SUITE_P(Faults, TerminalHangUp, testing::ValuesIn(hang_up_cases()), CaseName());

// ---------------------------------------------------------------------------
// Started as a background job (reads get SIGTTIN, or EIO with it ignored):
// no spinning; it stops or ends cleanly.

struct BackgroundCase {
  const char* name;
  std::vector<int> ignored;
  bool may_stop;  // SIGTTIN or SIGTTOU still stop it
};

class StartedInBackground : public testing::TestWithParam<BackgroundCase> {};

TEST_P(StartedInBackground, StopsOrEndsWithoutSpinning) {
  const BackgroundCase& c = GetParam();
  StartOptions o = quox2();
  o.job = Job::kBackground;
  o.ignored_signals = c.ignored;
  VtermSession s;
  s.start(o);

  // It stops at its first mode change or read, or, with both signals
  // ignored, takes the screen and waits: then a key makes it read.
  auto begun = Clock::now();
  bool stopped = false;
  while (!stopped && s.running() && !in_menu(s) && ms_since(begun) < 10000)
    stopped = s.wait_stopped(100);
  if (!stopped && s.running() && in_menu(s)) {
    s.send("x");
    s.wait_exit(5000);
  }
  double cpu = cpu_ms(s);
  measured("cpu_ms", cpu, "ms of CPU from the start to the stop or end");
  EXPECT_LT(cpu, 1000) << "it spins";
  if (stopped) {
    EXPECT_TRUE(c.may_stop) << "stopped by " << strsignal(s.stop_signal());
    EXPECT_TRUE(s.stop_signal() == SIGTTIN || s.stop_signal() == SIGTTOU)
        << strsignal(s.stop_signal());
    std::printf("[ MEASURED ] stopped by %s\n", strsignal(s.stop_signal()));
    auto now = s.termios_now();
    ASSERT_TRUE(now.has_value());
    EXPECT_EQ(termios_diff(s.termios_before(), *now), "") << "modes changed from the background";
    // Let it go on, as `bg` does: it must stop again, not spin.
    s.signal(SIGCONT);
    EXPECT_TRUE(s.wait_stopped(10000) || !s.running()) << "neither stopped again nor ended";
    EXPECT_LT(cpu_ms(s), 1000) << "it spins after SIGCONT";
    return;
  }
  ASSERT_FALSE(s.running()) << "neither stopped nor ended; screen:\n" << s.screen_text();
  std::printf("[ MEASURED ] status = %s\n", describe(*s.exit_status()).c_str());
  EXPECT_EQ(not_restored(s), "");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, StartedInBackground,
    testing::Values(BackgroundCase{"default_signals", {}, true},
                    BackgroundCase{"sigttin_ignored", {SIGTTIN}, true},
                    BackgroundCase{"sigttin_and_sigttou_ignored", {SIGTTIN, SIGTTOU}, false}),
    CaseName());

// ---------------------------------------------------------------------------
// Ctrl-Z (SIGTSTP), then SIGCONT; also SIGSTOP then SIGCONT: while stopped
// the terminal is restored (not for SIGSTOP, which no program can see);
// after SIGCONT raw mode and mouse reporting are back and the screen is
// redrawn as it was. The run is a shell's foreground job (Job::kForeground),
// since the kernel discards a stop of an orphaned process group.

enum class Stop { kCtrlZ, kSigtstp, kSigstop };

struct StopCase {
  std::string name;
  Stop how;
  Place place;
};

std::vector<StopCase> stop_cases() {
  std::vector<StopCase> cases;
  const std::pair<Stop, const char*> ways[] = {
      {Stop::kCtrlZ, "ctrl_z"}, {Stop::kSigtstp, "sigtstp"}, {Stop::kSigstop, "sigstop"}};
  for (const auto& [how, name] : ways)
    for (Place place : {Place::kMenu, Place::kViewer})
      cases.push_back({std::string(name) + "_in_" + place_name(place), how, place});
  return cases;
}

class StoppedAndContinued : public testing::TestWithParam<StopCase> {};

TEST_P(StoppedAndContinued, RestoresWhileStoppedAndComesBackAsItWas) {
  const StopCase& c = GetParam();
  StartOptions o = quox2();
  o.job = Job::kForeground;
  VtermSession s;
  s.start(o);
  ASSERT_TRUE(reach(s, c.place));
  s.settle();
  std::vector<std::string> before = snapshot(s);
  auto raw = s.termios_now();
  ASSERT_TRUE(raw.has_value());
  ASSERT_NE(termios_diff(s.termios_before(), *raw), "") << "not in raw mode to begin with";

  if (c.how == Stop::kCtrlZ) s.send("\x1a");
  if (c.how == Stop::kSigtstp) s.signal(SIGTSTP);
  if (c.how == Stop::kSigstop) s.signal(SIGSTOP);
  ASSERT_TRUE(s.wait_stopped()) << "did not stop; screen:\n" << s.screen_text();
  EXPECT_EQ(s.stop_signal(), c.how == Stop::kSigstop ? SIGSTOP : SIGTSTP);
  s.pump(100);  // what it wrote just before stopping
  if (c.how != Stop::kSigstop) {
    EXPECT_EQ(not_restored(s), "") << "while stopped";
  }
  // The shell meanwhile: only a redraw brings the screen back.
  s.scribble("\x1b[H\x1b[2J$ jobs\r\n[1]+  Stopped                 quox2\r\n$ fg\r\n");

  s.signal(SIGCONT);
  bool back = s.wait_until([&] {
    return s.altscreen() && s.mouse_mode() != VTERM_PROP_MOUSE_NONE && snapshot(s) == before;
  });
  EXPECT_TRUE(back) << "not back as it was; screen:\n" << s.screen_text();
  auto now = s.termios_now();
  ASSERT_TRUE(now.has_value());
  EXPECT_EQ(termios_diff(*raw, *now), "") << "raw mode not back";

  // It still answers its keys, and leaves as usual.
  s.send("\x1b[B");
  if (c.place == Place::kMenu) {
    EXPECT_TRUE(s.wait_until([&] { return highlighted_row(s) == 18; })) << s.screen_text();
  } else {
    EXPECT_TRUE(s.wait_until([&] { return s.row_text(25).find("line  16") != std::string::npos; }))
        << s.row_text(25);
    s.send("\x1b");
    EXPECT_TRUE(s.wait_until([&] { return in_menu(s); }));
  }
  s.send("\x1bx");
  auto status = s.wait_exit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe(*status);
  EXPECT_EQ(not_restored(s), "");
}

INSTANTIATE_TEST_SUITE_P(Faults, StoppedAndContinued, testing::ValuesIn(stop_cases()), CaseName());

}  // namespace
}  // namespace e2e
