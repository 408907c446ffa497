// SPDX-License-Identifier: GPL-2.0-or-later
// The harness's means of making trouble, checked with /bin/sh and standard
// tools whose behaviour is known: jobs that can stop, signals ignored or
// blocked at the start, another user, CPU time, and a terminal that stops
// reading. An end-to-end test that fails then points at quox2, not at these.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/case_support.h"

namespace e2e {
namespace {

using std::chrono::milliseconds;

// ---------------------------------------------------------------------------

struct StopCase {
  const char* name;
  Job job;
  bool stops;  // a group that is not orphaned stops; an orphaned one does not
};

class JobStop : public testing::TestWithParam<StopCase> {};

TEST_P(JobStop, SelfSentStopActsOnlyOutsideAnOrphanedGroup) {
  // `$$` is the shell itself, so the stop reaches the shell alone. "resumed" is printed only once
  // the shell has got past its own stop, which makes the text a marker for both outcomes.
  StartOptions o = shell("kill -TSTP $$; echo resumed");
  o.job = GetParam().job;
  VtermSession s;
  s.start(o);
  // For the session leader this branch is skipped: the kernel discards SIGTSTP's default stop in
  // an orphaned process group, so the shell runs straight on to the echo.
  if (GetParam().stops) {
    ASSERT_TRUE(s.wait_stopped()) << s.screen_text();
    EXPECT_EQ(s.stop_signal(), SIGTSTP);
    EXPECT_TRUE(s.running());
    EXPECT_FALSE(s.screen_contains("resumed"));
    // Without this the shell would stay stopped and the `wait_exit` below could not succeed.
    s.signal(SIGCONT);
    EXPECT_FALSE(s.stopped());
  }
  auto status = s.wait_exit();
  ASSERT_TRUE(status.has_value());
  // WEXITSTATUS means something only after a normal exit, hence WIFEXITED first.
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  EXPECT_TRUE(s.screen_contains("resumed")) << s.screen_text();
}

INSTANTIATE_TEST_SUITE_P(Jobs, JobStop,
                         testing::Values(StopCase{"session_leader", Job::kSessionLeader, false},
                                         StopCase{"foreground", Job::kForeground, true},
                                         StopCase{"background", Job::kBackground, true}),
                         CaseName());

TEST(JobControl, ABackgroundReadStopsByTheTerminal) {
  // A read from a background group makes the kernel send SIGTTIN, so the echo is not reached. The
  // shell is still stopped when the test ends, which is why no exit is awaited.
  StartOptions o = shell("read line; echo read=$?");
  o.job = Job::kBackground;
  VtermSession s;
  s.start(o);
  ASSERT_TRUE(s.wait_stopped()) << s.screen_text();
  EXPECT_EQ(s.stop_signal(), SIGTTIN);
  EXPECT_FALSE(s.screen_contains("read="));
}

TEST(JobControl, ABackgroundReadWithSigttinIgnoredFails) {
  StartOptions o = shell("read line; echo read=$?");
  o.job = Job::kBackground;
  // With SIGTTIN ignored the kernel cannot stop the reader and fails the read with EIO instead.
  o.ignored_signals = {SIGTTIN};
  VtermSession s;
  s.start(o);
  ASSERT_TRUE(s.wait_exit().has_value());
  EXPECT_FALSE(s.stopped());
  // The two checks go together: "read=" proves that the echo ran, and the absence of "read=0" that
  // the read failed. The exact failure status is left open.
  EXPECT_FALSE(s.screen_contains("read=0")) << s.screen_text();
  EXPECT_TRUE(s.screen_contains("read=")) << s.screen_text();
}

TEST(JobControl, AForegroundJobReadsItsTerminal) {
  StartOptions o = shell("read line; echo got=$line");
  o.job = Job::kForeground;
  VtermSession s;
  s.start(o);
  s.send("abc\r");
  ASSERT_TRUE(s.wait_exit().has_value());
  EXPECT_TRUE(s.screen_contains("got=abc")) << s.screen_text();
}

// ---------------------------------------------------------------------------

// SigIgn and SigBlk of /proc/PID/status, as hexadecimal masks.
unsigned long long mask_bit(int sig) {
  // Signal n is bit n - 1: SIGHUP (1) gives 0x1 and SIGTERM (15) gives 0x4000. `sig` must be from
  // 1 to 64, or the shift is undefined.
  return 1ULL << (sig - 1);
}

struct InheritCase {
  const char* name;
  std::vector<int> ignored, blocked;
};

class InheritedSignals : public testing::TestWithParam<InheritCase> {};

TEST_P(InheritedSignals, ReachTheProgram) {
  // grep run as it is, so that no shell changes the mask first.
  StartOptions o;
  // /proc/self is whichever process opens it, so grep reports its own masks. Ignored and blocked
  // signals both survive an exec.
  o.argv = {"/bin/grep", "-E", "^Sig(Ign|Blk)", "/proc/self/status"};
  o.ignored_signals = GetParam().ignored;
  o.blocked_signals = GetParam().blocked;
  VtermSession s;
  s.start(o);
  ASSERT_TRUE(s.wait_exit().has_value());
  unsigned long long ignored = 0, blocked = 0;
  for (int row = 1; row <= s.rows(); ++row) {
    std::string text = s.row_text(row);
    // The label is 7 characters long; `stoull` skips the blanks after it and reads the rest in
    // base 16.
    if (text.rfind("SigIgn:", 0) == 0) ignored = std::stoull(text.substr(7), nullptr, 16);
    if (text.rfind("SigBlk:", 0) == 0) blocked = std::stoull(text.substr(7), nullptr, 16);
  }
  // For the case "both" this gives 0x300000 ignored (signals 21 and 22) and 0x4001 blocked
  // (signals 1 and 15).
  unsigned long long want_ignored = 0, want_blocked = 0;
  for (int sig : GetParam().ignored) want_ignored |= mask_bit(sig);
  for (int sig : GetParam().blocked) want_blocked |= mask_bit(sig);
  // Only the classic signals: the C library keeps 32 and 33 for itself, so
  // no program can reset them, and some launchers leave them ignored.
  const unsigned long long classic = (1ULL << 31) - 1;
  // The mask keeps bits 0 to 30, signals 1 to 31. Equality also catches a signal ignored or
  // blocked that the case did not ask for.
  EXPECT_EQ(ignored & classic, want_ignored) << s.screen_text();
  EXPECT_EQ(blocked & classic, want_blocked) << s.screen_text();
}

INSTANTIATE_TEST_SUITE_P(
    Signals, InheritedSignals,
    testing::Values(InheritCase{"none", {}, {}}, InheritCase{"hup_ignored", {SIGHUP}, {}},
                    InheritCase{"hup_blocked", {}, {SIGHUP}},
                    InheritCase{"both", {SIGTTIN, SIGTTOU}, {SIGHUP, SIGTERM}}),
    CaseName());

TEST(RunAs, AnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can run as another user";
  StartOptions o = shell("id -u");
  o.uid = 65534;
  VtermSession s;
  s.start(o);
  ASSERT_TRUE(s.wait_exit().has_value());
  EXPECT_EQ(s.row_text(1), "65534");
}

// ---------------------------------------------------------------------------

TEST(CpuTime, GrowsWhileTheProgramSpinsAndIsKeptAfterItEnds) {
  VtermSession s;
  // The loop uses shell builtins alone, so the CPU time falls to the shell itself and not to child
  // processes.
  s.start(shell("while :; do :; done"));
  // However slow the machine, a spinning shell gathers CPU time.
  bool gathered = false;
  auto begun = Clock::now();
  // The 30 seconds only bound a failure; the loop ends as soon as 200 ms of CPU time are seen.
  while (!gathered && Clock::now() - begun < std::chrono::seconds(30)) {
    s.pump(50);
    auto cpu = s.cpu_time();
    ASSERT_TRUE(cpu.has_value());
    gathered = *cpu >= milliseconds(200);
  }
  ASSERT_TRUE(gathered);
  auto last = *s.cpu_time();
  // `last` is read before the clock, so the time between the two readings can only widen the
  // margin. A single-threaded shell cannot use more CPU than the time elapsed.
  EXPECT_LE(last, Clock::now() - s.started_at()) << "more CPU than time passed";
  s.signal(SIGKILL);
  ASSERT_TRUE(s.wait_exit().has_value());
  auto final_cpu = s.cpu_time();
  ASSERT_TRUE(final_cpu.has_value());
  // The shell may have spun on between the last reading and the kill, so the total may be larger
  // but not smaller.
  EXPECT_GE(*final_cpu, last);
}

TEST(CpuTime, StaysLowForAWaitingProgram) {
  VtermSession s;
  s.start(shell("read line"));
  s.pump(300);
  auto cpu = s.cpu_time();
  ASSERT_TRUE(cpu.has_value());
  // A spinning program could pass 200 ms within the 300 ms pumped; this one has only its start-up
  // to account for.
  EXPECT_LT(*cpu, milliseconds(200));
}

// ---------------------------------------------------------------------------

TEST(Stall, OutputWaitsInTheTerminalUntilReadAgain) {
  VtermSession s;
  // The `read` holds the output back until the test sends a line. The 200000 bytes are far more
  // than a terminal buffers, so the writer must block while nobody reads.
  s.start(shell("read line; head -c 200000 /dev/zero | tr '\\0' x; echo; echo end"));
  s.send_unread("go\r");
  s.stall(300);
  size_t logged = s.log().size();
  EXPECT_GT(s.unread_output(), 0u);
  s.stall(300);
  EXPECT_EQ(s.log().size(), logged) << "a stall reads nothing";
  EXPECT_TRUE(s.running()) << "the writer is blocked on the full terminal";
  // Waiting for the exit has to read again, or the blocked writer could not finish.
  ASSERT_TRUE(s.wait_exit(10000).has_value());
  EXPECT_TRUE(s.screen_contains("end"));
  // At least, not exactly: the log also holds the line ends and "end".
  EXPECT_GE(s.log().size(), 200000u);
}

TEST(SendUnread, ThrowsWhenTheTerminalIsClosed) {
  VtermSession s;
  s.start(shell("read line"));
  s.close_master();
  EXPECT_THROW(s.send_unread("x"), std::logic_error);
  EXPECT_EQ(s.unread_output(), 0u);
}

// ---------------------------------------------------------------------------

struct RepeatCase {
  const char* name;
  // The text lands inside single quotes as printf's format, so it must hold no single quote, and a
  // `%` would start a conversion.
  const char* printf_text;
  int row;
  const char* want;  // the row as xterm shows it
};

class Repeats : public testing::TestWithParam<RepeatCase> {};

TEST_P(Repeats, ShowAsXtermShowsThem) {
  VtermSession s;
  s.start(shell(std::string("printf '") + GetParam().printf_text + "'"));
  ASSERT_TRUE(s.wait_exit().has_value());
  EXPECT_EQ(s.row_text(GetParam().row), GetParam().want);
}

// `ESC [ n b` repeats the last character n more times: "ab" with 3 gives one b and three more. In
// the last-column case x stands in column 70, nine repeats fill 71 to 79, and y takes 80.
INSTANTIATE_TEST_SUITE_P(
    Rep, Repeats,
    testing::Values(RepeatCase{"plain", "ab\\033[3bc", 1, "abbbbc"},
                    RepeatCase{"default_count", "ab\\033[bc", 1, "abbc"},
                    RepeatCase{"utf8_character", "\\342\\224\\200\\033[2bx", 1, "───x"},
                    RepeatCase{
                        "up_to_the_last_column", "\\033[1;70Hx\\033[9by", 1,
                        "                                                                     "
                        "xxxxxxxxxxy"},
                    RepeatCase{"split_by_a_charset_switch", "a\\033(Bb\\033[2bc", 1, "abbbc"}),
    CaseName());

TEST(Scribble, ChangesTheScreenButNotTheLog) {
  VtermSession s;
  s.start(shell("printf 'program'"));
  // Once the program has ended, none of its output can arrive after the scribble and disturb the
  // screen or the log.
  ASSERT_TRUE(s.wait_exit().has_value());
  s.scribble("\x1b[2;1Hshell");
  EXPECT_EQ(s.row_text(1), "program");
  EXPECT_EQ(s.row_text(2), "shell");
  EXPECT_EQ(s.log(), "program");
}

TEST(Settle, WaitsForTheOutputToStop) {
  VtermSession s;
  // The 0.2 s pause is shorter than the 400 ms of quiet asked for, so settling must not end
  // between a and b. The final `read` keeps the shell running.
  s.start(shell("printf a; sleep 0.2; printf b; read line"));
  EXPECT_TRUE(s.settle(400));
  EXPECT_EQ(s.log(), "ab");
  EXPECT_TRUE(s.running());
}

struct RestoreCase {
  const char* name;
  const char* script;
  const char* reported;  // a part of what not_restored says, or "" for nothing
};

class NotRestored : public testing::TestWithParam<RestoreCase> {};

TEST_P(NotRestored, NamesWhatIsLeftChanged) {
  VtermSession s;
  s.start(shell(GetParam().script));
  ASSERT_TRUE(s.wait_exit().has_value());
  std::string said = not_restored(s);
  // An empty string is found in any text, so the case that expects no report needs an exact
  // comparison.
  if (std::string(GetParam().reported).empty()) {
    EXPECT_EQ(said, "");
  } else {
    EXPECT_NE(said.find(GetParam().reported), std::string::npos) << said;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Leftovers, NotRestored,
    testing::Values(RestoreCase{"nothing", "printf done", ""},
                    RestoreCase{"raw_mode", "stty raw -echo", "-ICANON"},
                    RestoreCase{"alternate_screen", "printf '\\033[?1049h'", "alternate screen"},
                    RestoreCase{"mouse", "printf '\\033[?1000h'", "mouse reporting"},
                    RestoreCase{"hidden_cursor", "printf '\\033[?25l'", "cursor left hidden"}),
    CaseName());

TEST(TempDir, HoldsFilesUntilItGoes) {
  std::string path;
  {
    TempDir dir;
    path = dir.path();
    // The explicit length keeps the NUL inside the string; without it the content would end after
    // "x".
    dir.write("a.txt", std::string("x\0y", 3));
    FILE* f = std::fopen(dir.file("a.txt").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // The buffer is larger than the 3 bytes written, so surplus bytes in the file would show in
    // the count.
    char buf[8];
    EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 3u);
    std::fclose(f);
    // Mode 0 takes away the write and search permission that an ordinary user needs to delete the
    // file inside.
    chmod(path.c_str(), 0);  // even a locked directory goes
  }
  EXPECT_NE(access(path.c_str(), F_OK), 0);
}

}  // namespace
}  // namespace e2e
