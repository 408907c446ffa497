// SPDX-License-Identifier: GPL-2.0-or-later
// What a hostile world or an odd set-up brings, in a pseudo-terminal under a
// real terminal emulator: a TERM full of escape sequences, standard output
// that takes nothing, the terminal's answers still on their way at exit, a
// set-up that fails half-way, and the frames on another terminal than the
// keys.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "testing/emulator.h"
#include "tests/e2e/case_support.h"

namespace e2e {
namespace {

// TERM travels from an ssh client: the message that quotes it sends the
// terminal none of its bytes as they are.
TEST(OddSetUp, AnUnknownTermIsQuotedVisibly) {
  StartOptions o = quox2();
  o.env["TERM"] =
      "xterm\x1b[31m\x1b]0;pwned\a\xc2\x9b"
      "2J";
  VtermSession s;
  s.start(o);
  auto status = s.wait_exit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << describe(*status);
  EXPECT_NE(s.log().find("the terminal type 'xterm^[[31m^[]0;pwned^G\\xc2\\x9b2J' is unknown"),
            std::string::npos)
      << s.log();
  EXPECT_EQ(s.log().find("pwned\a"), std::string::npos);
  EXPECT_EQ(s.title(), "") << "the window title was set";
}

// Output that cannot be written is no success: it is said on standard error
// and the status fails, as the GNU tools do; written, the bytes are exact.
TEST(OddSetUp, AFailedWriteIsSaid) {
  TempDir dir;
  const struct {
    const char* redirect;
    const char* said;
  } cases[] = {
      {"> /dev/full", "quox2: standard output: No space left on device\n"},
      {">&-", "quox2: standard output: Bad file descriptor\n"},
      {"> out", ""},
  };
  for (const auto& c : cases) {
    VtermSession s;
    s.start(shell("cd " + shell_quoted(dir.path()) + " && " + shell_quoted(QUOX2_BINARY) +
                  " '/?' " + c.redirect + " 2> err; echo \"status $?\" > status"));
    ASSERT_TRUE(s.wait_exit().has_value()) << c.redirect;
    EXPECT_EQ(read_file(dir.file("err")), c.said) << c.redirect;
    EXPECT_EQ(read_file(dir.file("status")), *c.said ? "status 1\n" : "status 0\n") << c.redirect;
  }
  EXPECT_NE(read_file(dir.file("out")).find("command-line arguments:"), std::string::npos);
}

// Alt-X typed during the banner ends the run as soon as the screen is up;
// the answers to the questions asked then are read before the terminal is
// given back, so the shell after it reads none of them.
TEST(OddSetUp, TheTerminalsAnswersAreReadBeforeLeaving) {
  StartOptions o = shell("cd " + shell_quoted(kIssueDir) + " && " + shell_quoted(QUOX2_BINARY) +
                         "; stty -icanon -echo min 0 time 5; printf 'LEFT<'; "
                         "od -An -c | tr -d ' \\n'; printf '>END'");
  o.answers = false;  // the test answers, late
  VtermSession s;
  s.start(o);
  s.send("\x1bx");  // during the banner: read once the screen is up
  ASSERT_TRUE(s.wait_for_log("\x1b[?69$p\x1b[c", 10000)) << "the questions were not asked";
  s.send("\x1b[?69;2$y\x1b[?1;2c");
  ASSERT_TRUE(s.wait_for_log(">END", 10000)) << s.log();
  std::string tail = s.log().substr(s.log().rfind("LEFT<"));
  EXPECT_EQ(tail, "LEFT<>END");
}

// Under `ulimit -n 5` the second look at terminfo fails: the reason is said,
// and the cursor hidden for the banner is shown again.
TEST(OddSetUp, ASetUpThatFailsSaysWhyAndShowsTheCursor) {
  VtermSession s;
  s.start(shell("cd " + shell_quoted(kIssueDir) + " && ulimit -n 5 && exec " +
                shell_quoted(QUOX2_BINARY)));
  auto status = s.wait_exit(10000);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << describe(*status);
  EXPECT_NE(s.log().find("quox2: the terminal could not be set up: its terminfo entry could not be "
                         "read again (Too many open files)."),
            std::string::npos)
      << s.log();
  EXPECT_TRUE(s.cursor_visible()) << "the cursor left hidden";
}

// A second pseudo-terminal, for standard output alone.
struct OtherTerminal {
  int master = -1;
  std::string slave;
  OtherTerminal() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    struct winsize size = {25, 80, 0, 0};
    ioctl(master, TIOCSWINSZ, &size);
    slave = ptsname(master);
  }
  ~OtherTerminal() {
    if (master >= 0) close(master);
  }
  // What the program wrote there, until `ms` pass with nothing more.
  std::string drain(int ms) {
    std::string out;
    char buffer[4096];
    struct pollfd fd = {master, POLLIN, 0};
    while (poll(&fd, 1, ms) > 0) {
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, std::size_t(n));
    }
    return out;
  }
};

// Keys from one terminal, frames to another whose output modes turn each
// carriage return into a line feed: the frames go out unprocessed there,
// and its modes are put back at the end.
TEST(OddSetUp, OutputModesAreSetOnTheTerminalTheFramesGoTo) {
  OtherTerminal out;
  ASSERT_FALSE(out.slave.empty());
  int keep = open(out.slave.c_str(), O_RDWR | O_NOCTTY);  // the slave stays open
  ASSERT_GE(keep, 0);
  struct termios before;
  ASSERT_EQ(tcgetattr(keep, &before), 0);
  struct termios odd = before;
  odd.c_oflag |= OPOST | OCRNL;
  ASSERT_EQ(tcsetattr(keep, TCSANOW, &odd), 0);

  VtermSession s;
  s.start(shell("cd " + shell_quoted(kIssueDir) + " && exec " + shell_quoted(QUOX2_BINARY) + " > " +
                shell_quoted(out.slave)));
  Emulator screen(25, 80, true);
  std::string frames;
  for (int i = 0; i < 100 && screen.row_text(25).find("mouse:") == std::string::npos; i++) {
    std::string more = out.drain(100);
    frames += more;
    screen.feed(more);
  }
  ASSERT_NE(screen.row_text(25).find("mouse:"), std::string::npos) << screen.screen_text();
  struct termios during;
  ASSERT_EQ(tcgetattr(keep, &during), 0);
  EXPECT_FALSE(during.c_oflag & OPOST) << "output processing left on where the frames go";
  s.send("\x1bx");
  out.drain(300);
  ASSERT_TRUE(s.wait_exit().has_value());
  out.drain(100);
  struct termios after;
  ASSERT_EQ(tcgetattr(keep, &after), 0);
  EXPECT_EQ(after.c_oflag, odd.c_oflag) << "the output terminal's modes were not put back";
  close(keep);
}

}  // namespace
}  // namespace e2e
