// SPDX-License-Identifier: GPL-2.0-or-later
// quox2's start-up and shutdown, run in a pseudo-terminal under a real
// terminal emulator: the help text, the missing data file, the banner and its
// pause, the closing screen, and the terminal given back on every way out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/case_support.h"

namespace e2e {
namespace {

const std::string kMissingFile = "error! enable to open QUOX02.DAT.";
const std::string kAdapterLine = "vga graphic card detected.";
const std::string kMouseLine = "microsoft or compatable mouse detected.";
const std::string kClosingLine = "continuing the fine tradition.";

// The help text after the title and credits lines, as the program writes it.
const char* const kHelpTail[] = {
    "\n\nUsage: QUOX2 [{/?}, {-?}] [{/ascii}, {/ansi}]",
    "\n\ncommand-line arguments:",
    "\n -?, /?  : command line help, list of current options available.",
    "\n /ansi   : screen, ansi type.",
    "\n /ascii  : screen, ascii type, default.",
    "\n\nplease refer to quoxmerindal magazine documentation for detailed instructions.",
};

// A current directory of its own for one run, with or without QUOX02.DAT:
// a few lines before the first separator, then 21 short articles and a
// closing separator (22 separator lines, each starting with 0xED).
class Folder : public TempDir {
 public:
  explicit Folder(bool with_data_file) {
    if (!with_data_file) return;
    std::string text = "quox2 end-to-end issue\nnot shown\n";
    for (int n = 1; n <= 21; ++n) {
      std::string k = std::to_string(n);
      text += "\xED article " + k + "\n";
      text += "article " + k + ", first line\narticle " + k + ", last line\n";
    }
    write("QUOX02.DAT", text + "\xED end of issue\n");
  }
};

StartOptions quox2(const Folder& folder, const std::vector<std::string>& args) {
  return e2e::quox2(folder.path(), args);
}

bool quox2_built() {
  return access(QUOX2_BINARY, X_OK) == 0;
}

#define REQUIRE_QUOX2() ASSERT_TRUE(quox2_built()) << QUOX2_BINARY << " is not built"

// The title and credits lines, read from the help text rather than written
// down twice.
struct Banner {
  std::string title, credits;
};

Banner parse_help(const std::string& log) {
  Banner b;
  if (log.rfind("\r\n", 0) != 0) return b;
  size_t title_end = log.find("\r\n", 2);
  if (title_end == std::string::npos) return b;
  size_t credits_end = log.find("\r\n", title_end + 2);
  if (credits_end == std::string::npos) return b;
  b.title = log.substr(2, title_end - 2);
  b.credits = log.substr(title_end + 2, credits_end - title_end - 2);
  return b;
}

const Banner& banner() {
  static const Banner b = [] {
    Folder folder(false);
    VtermSession s;
    s.start(quox2(folder, {"/?"}));
    s.wait_exit();
    return parse_help(s.log());
  }();
  return b;
}

// Nothing of the full-screen part happened: the output was plain text.
void expect_plain_output_only(const VtermSession& s) {
  EXPECT_FALSE(s.ever_had(VTERM_PROP_ALTSCREEN, 1)) << "the alternate screen was used";
  EXPECT_FALSE(s.ever_had(VTERM_PROP_CURSORVISIBLE, 0)) << "the cursor was hidden";
  EXPECT_EQ(s.log().find('\x1b'), std::string::npos) << "escape sequences in plain output";
}

// The user's terminal as it was before the program ran.
void expect_terminal_restored(VtermSession& s) {
  EXPECT_FALSE(s.altscreen()) << "still on the alternate screen";
  EXPECT_TRUE(line_wrap_on(s)) << "line wrap left off";
  EXPECT_EQ(s.mouse_mode(), VTERM_PROP_MOUSE_NONE) << "mouse reporting left on";
  EXPECT_TRUE(s.cursor_visible()) << "cursor left hidden";
  auto now = s.termios_now();
  ASSERT_TRUE(now.has_value());
  EXPECT_EQ(termios_diff(s.termios_before(), *now), "");
  EXPECT_EQ(s.fd_flags_now(), std::optional<int>(s.fd_flags_before()));
}

bool menu_shown(const VtermSession& s) {
  return s.altscreen() && s.row_text(17).find("disclamer") != std::string::npos;
}

// ---------------------------------------------------------------------------

struct HelpCase {
  const char* name;
  std::vector<std::string> args;
  bool data_file;
};

class Help : public testing::TestWithParam<HelpCase> {};

TEST_P(Help, IsWrittenAsPlainOutputAndEndsTheRun) {
  REQUIRE_QUOX2();
  Folder folder(GetParam().data_file);
  VtermSession s;
  s.start(quox2(folder, GetParam().args));
  auto status = s.wait_exit();
  ASSERT_TRUE(status.has_value()) << "still running; screen:\n" << s.screen_text();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe(*status);

  Banner b = parse_help(s.log());
  EXPECT_NE(b.title.find("quoxmerindal"), std::string::npos) << b.title;
  EXPECT_NE(b.title.find("v1.62+"), std::string::npos) << b.title;
  EXPECT_LE(b.title.size(), 80u) << "the title line must fit one row";
  EXPECT_FALSE(b.credits.empty());
  std::string expected = "\n" + b.title + "\n" + b.credits;
  for (const char* part : kHelpTail) expected += part;
  // The program's bytes, then one line end for the shell's prompt.
  EXPECT_EQ(s.log(), on_terminal(expected + "\n"));
  EXPECT_EQ(s.log().find("error!"), std::string::npos);

  // Starting from (1,1), the first line end leaves row 1 empty.
  EXPECT_EQ(s.row_text(1), "");
  EXPECT_EQ(s.row_text(2), b.title);
  EXPECT_EQ(s.row_text(5), "Usage: QUOX2 [{/?}, {-?}] [{/ascii}, {/ansi}]");
  std::string last =
      "please refer to quoxmerindal magazine documentation for detailed instructions.";
  EXPECT_EQ(s.row_text(12), last);
  EXPECT_EQ(s.cursor(), (Pos{1, 13})) << "the prompt would not start a line of its own";

  expect_plain_output_only(s);
  expect_terminal_restored(s);
}

INSTANTIATE_TEST_SUITE_P(Options, Help,
                         testing::Values(HelpCase{"slash", {"/?"}, true},
                                         HelpCase{"dash", {"-?"}, true},
                                         HelpCase{"without_data_file", {"/?"}, false},
                                         HelpCase{"later_words_ignored", {"-?", "/ansi"}, true}),
                         CaseName());

// ---------------------------------------------------------------------------

struct MissingCase {
  const char* name;
  std::vector<std::string> args;
};

class MissingDataFile : public testing::TestWithParam<MissingCase> {};

TEST_P(MissingDataFile, IsTheOneMessageAndAnError) {
  REQUIRE_QUOX2();
  Folder folder(false);
  VtermSession s;
  s.start(quox2(folder, GetParam().args));
  auto status = s.wait_exit();
  ASSERT_TRUE(status.has_value()) << "still running; screen:\n" << s.screen_text();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << describe(*status);
  EXPECT_EQ(s.log(), missing_file_output());  // the message and a line end, nothing else
  EXPECT_EQ(s.row_text(1), kMissingFile);
  EXPECT_EQ(s.cursor().col, 1) << "the prompt would not start a line of its own";
  expect_plain_output_only(s);
  expect_terminal_restored(s);
}

INSTANTIATE_TEST_SUITE_P(Options, MissingDataFile,
                         testing::Values(MissingCase{"none", {}}, MissingCase{"ansi", {"/ansi"}},
                                         MissingCase{"ansi_capitals", {"/ANSI"}},
                                         MissingCase{"ascii", {"/ascii"}},
                                         MissingCase{"unknown", {"/x"}}),
                         CaseName());

// ---------------------------------------------------------------------------

struct RunCase {
  const char* name;
  std::vector<std::string> args;
};

class NormalRun : public testing::TestWithParam<RunCase> {};

TEST_P(NormalRun, BannerPauseMenuAndClosingScreen) {
  REQUIRE_QUOX2();
  const Banner& b = banner();
  ASSERT_FALSE(b.title.empty()) << "no title line in the help text";
  Folder folder(true);
  VtermSession s;
  s.start(quox2(folder, GetParam().args));

  ASSERT_TRUE(s.wait_for_log(kMouseLine)) << "no banner; screen:\n" << s.screen_text();
  ASSERT_TRUE(s.wait_until([&] { return menu_shown(s); })) << "no menu; screen:\n"
                                                           << s.screen_text();

  // The banner is plain output on the normal screen, ending with the mouse line.
  size_t banner_end = s.log().find(kMouseLine) + kMouseLine.size();
  std::string expected = b.title + "\n" + b.credits + "\n\n" + kAdapterLine + "\n" + kMouseLine;
  EXPECT_EQ(strip_escapes(s.log().substr(0, banner_end)), on_terminal(expected));
  for (const auto& change : s.prop_changes()) {
    if (change.prop == VTERM_PROP_ALTSCREEN) {
      EXPECT_GE(change.offset, banner_end) << "full screen before the banner was out";
    }
  }

  // The pause follows the banner: a lower bound only, with slack.
  ASSERT_LT(banner_end, s.log().size());
  auto pause = s.arrival(banner_end) - s.arrival(banner_end - 1);
  EXPECT_GE(pause, std::chrono::milliseconds(650))
      << std::chrono::duration_cast<std::chrono::milliseconds>(pause).count() << " ms";

  // The menu: the text cursor hidden, the mouse reported.
  EXPECT_FALSE(s.cursor_visible());
  EXPECT_NE(s.mouse_mode(), VTERM_PROP_MOUSE_NONE);
  EXPECT_TRUE(s.running());

  s.send("\x1bx");  // Alt-X leaves at once
  auto status = s.wait_exit();
  ASSERT_TRUE(status.has_value()) << "Alt-X did not end the run; screen:\n" << s.screen_text();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe(*status);

  // The closing screen, on the user's normal screen.
  EXPECT_EQ(s.row_text(1), b.title);
  EXPECT_EQ(s.row_text(2), kClosingLine);
  for (int row = 3; row <= s.rows(); ++row) EXPECT_EQ(s.row_text(row), "") << "row " << row;
  EXPECT_EQ(s.cursor(), (Pos{1, 3})) << "the prompt would not start a line of its own";
  for (int col = 1; col <= int(kClosingLine.size()); ++col) {
    Cell c = s.cell(col, 2);
    // Light grey on black, or the user's own colours.
    EXPECT_TRUE(c.fg.kind == Color::Kind::Default || c.fg.ansi == 7) << to_string(c.fg);
    EXPECT_TRUE(c.bg.kind == Color::Kind::Default || c.bg.ansi == 0) << to_string(c.bg);
  }
  expect_terminal_restored(s);
}

INSTANTIATE_TEST_SUITE_P(Options, NormalRun,
                         testing::Values(RunCase{"none", {}}, RunCase{"ascii", {"/ascii"}},
                                         RunCase{"ansi", {"/ansi"}},
                                         RunCase{"ansi_mixed_case", {"/AnSi"}},
                                         RunCase{"ansi_then_help", {"/ansi", "/?"}}),
                         CaseName());

// ---------------------------------------------------------------------------

struct SignalCase {
  const char* name;
  int sig;
  bool ends_by_it;  // else it may also exit on its own
};

class Signalled : public testing::TestWithParam<SignalCase> {};

TEST_P(Signalled, InTheMenuGivesTheTerminalBack) {
  REQUIRE_QUOX2();
  const SignalCase& c = GetParam();
  Folder folder(true);
  VtermSession s;
  s.start(quox2(folder, {}));
  ASSERT_TRUE(s.wait_until([&] { return menu_shown(s); })) << "no menu; screen:\n"
                                                           << s.screen_text();

  s.signal(c.sig);
  auto status = s.wait_exit();
  ASSERT_TRUE(status.has_value()) << strsignal(c.sig) << " did not end the run";
  if (c.ends_by_it) {
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == c.sig) << describe(*status);
  } else {
    EXPECT_TRUE((WIFSIGNALED(*status) && WTERMSIG(*status) == c.sig) || WIFEXITED(*status))
        << describe(*status);
  }
  expect_terminal_restored(s);
}

INSTANTIATE_TEST_SUITE_P(Signals, Signalled,
                         testing::Values(SignalCase{"sigterm", SIGTERM, true},
                                         SignalCase{"sighup", SIGHUP, true},
                                         SignalCase{"sigquit", SIGQUIT, true},
                                         SignalCase{"sigint", SIGINT, false}),
                         CaseName());

// When the terminal goes away the program ends instead of spinning.
TEST(HangUp, InTheMenuEndsTheRun) {
  REQUIRE_QUOX2();
  Folder folder(true);
  VtermSession s;
  s.start(quox2(folder, {}));
  ASSERT_TRUE(s.wait_until([&] { return menu_shown(s); })) << "no menu; screen:\n"
                                                           << s.screen_text();
  s.close_master();
  EXPECT_TRUE(s.wait_exit().has_value()) << "still running after the hang-up";
}

}  // namespace
}  // namespace e2e
