// SPDX-License-Identifier: GPL-2.0-or-later
// quox2 on terminal descriptions whose strings it cannot format safely: an
// entry compiled from xterm-256color with one string changed to take its
// parameter as a string (%s, %l) or to refer to a parameter it is not
// given. Such a string counts as missing: without colours the menu is drawn
// in bold and reverse, as on a terminal without them; without a usable cup
// the reader says in one line that it cannot place the cursor. Never a
// crash, and the terminal is always given back as it was.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/e2e/run_support.h"

namespace e2e {
namespace {

// Compiles into dir/terminfo an entry `name`: xterm-256color with the
// capability `capname` given the value `value` (as terminfo source).
// Returns "" or what went wrong.
std::string compile_entry(const TempDir& dir, const std::string& name, const std::string& capname,
                          const std::string& value) {
  std::string source = dir.file("entry.src");
  if (std::system(
          ("infocmp -x xterm-256color > " + shell_quoted(source) + " 2>/dev/null").c_str()) != 0)
    return "infocmp -x xterm-256color failed (ncurses-bin)";
  std::istringstream lines(read_file(source));
  std::string out, line;
  bool named = false, replaced = false;
  while (std::getline(lines, line)) {
    if (!line.empty() && line[0] == '#') continue;
    if (!named) {
      out += name + "|xterm-256color with " + capname + " changed,\n";
      named = true;
      continue;
    }
    // Capabilities stand one or more to a line, each ending in a comma.
    std::string prefix = capname + "=";
    for (std::size_t at = line.find(prefix); at != std::string::npos;
         at = line.find(prefix, at + 1)) {
      if (at != 0 && line[at - 1] != '\t' && line[at - 1] != ' ') continue;
      std::size_t end = line.find(',', at);
      while (end != std::string::npos && line[end - 1] == '\\') end = line.find(',', end + 1);
      line.replace(at, end - at, prefix + value);
      replaced = true;
      break;
    }
    out += line + "\n";
  }
  if (!replaced) return capname + " not found in xterm-256color";
  std::ofstream(source, std::ios::binary) << out;
  std::string compile = "tic -x -o " + shell_quoted(dir.file("terminfo")) + " " +
                        shell_quoted(source) + " 2>" + shell_quoted(dir.file("tic.err"));
  if (std::system(compile.c_str()) != 0) return "tic failed: " + read_file(dir.file("tic.err"));
  return "";
}

StartOptions on_entry(const TempDir& dir, const std::string& name) {
  StartOptions o;
  o.argv = {QUOX2_BINARY};
  o.cwd = kIssueDir;
  o.env["TERM"] = name;
  o.env["TERMINFO"] = dir.file("terminfo");
  return o;
}

// The menu's text as the reader shows it on xterm-256color itself.
const std::string& reference_menu() {
  static const std::string text = [] {
    VtermSession s;
    StartOptions o;
    o.argv = {QUOX2_BINARY};
    o.cwd = kIssueDir;
    s.start(o);
    if (!s.wait_until([&] { return in_menu(s); }, 10000)) return std::string("(no menu)");
    s.settle();
    std::string shown = s.screen_text();
    s.send("\x1bx");
    s.wait_exit();
    return shown;
  }();
  return text;
}

struct ColourCase {
  const char* name;
  const char* capname;
  const char* value;
};

class UnsafeColourString : public testing::TestWithParam<ColourCase> {};

TEST_P(UnsafeColourString, CountsAsMissingAndTheMenuIsLegible) {
  const ColourCase& c = GetParam();
  TempDir dir;
  std::string name = std::string("xterm-quox2-") + c.name;
  std::string trouble = compile_entry(dir, name, c.capname, c.value);
  ASSERT_EQ(trouble, "");
  std::string reference = reference_menu();

  VtermSession s;
  s.start(on_entry(dir, name));
  ASSERT_TRUE(s.wait_until([&] { return in_menu(s); }, 10000))
      << describe(s.exit_status().value_or(0)) << "; screen:\n"
      << s.screen_text();
  s.settle();
  ASSERT_TRUE(s.running()) << describe(s.exit_status().value_or(0));
  EXPECT_EQ(s.screen_text(), reference);
  // No colour at all, as without setaf: white is bold, so the highlighted
  // entry of the list (row 17, the first) still stands out.
  for (int row = 1; row <= 25; row++)
    for (int col = 1; col <= 80; col++) {
      Cell cell = s.cell(col, row);
      ASSERT_EQ(cell.fg.kind, Color::Kind::Default) << col << "," << row;
      ASSERT_EQ(cell.bg.kind, Color::Kind::Default) << col << "," << row;
    }
  for (int row = 17; row <= 23; row++) EXPECT_EQ(s.cell(5, row).bold, row == 17) << "row " << row;

  // The viewer too, and out again.
  s.send("\r");
  ASSERT_TRUE(s.wait_until([&] {
    return s.row_text(25).find("to advance line") != std::string::npos;
  })) << s.screen_text();
  s.send("\x1b");
  ASSERT_TRUE(s.wait_until([&] { return in_menu(s); })) << s.screen_text();
  s.settle();
  s.send("\x1b");
  ASSERT_TRUE(s.wait_for_text(kExitQuestion)) << s.screen_text();
  s.send("y");
  auto status = s.wait_exit();
  ASSERT_TRUE(status.has_value()) << "Esc y did not end it";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe(*status);
  EXPECT_EQ(not_restored(s), "");
}

INSTANTIATE_TEST_SUITE_P(Terminfo, UnsafeColourString,
                         testing::Values(ColourCase{"setaf_string", "setaf", "\\E[3%p1%sm"},
                                         ColourCase{"setab_string", "setab", "\\E[4%p1%sm"},
                                         ColourCase{"setaf_strlen", "setaf", "\\E[3%p1%l%dm"},
                                         ColourCase{"setaf_second_parameter", "setaf",
                                                    "\\E[3%p2%dm"}),
                         CaseName());

struct CupCase {
  const char* name;
  const char* value;
};

class UnsafeCup : public testing::TestWithParam<CupCase> {};

// Without a cup it can format the reader cannot place the cursor: it says
// so on standard error in one line and ends, the screen untouched.
TEST_P(UnsafeCup, SaysItCannotPlaceTheCursorAndEnds) {
  const CupCase& c = GetParam();
  TempDir dir;
  std::string name = std::string("xterm-quox2-") + c.name;
  ASSERT_EQ(compile_entry(dir, name, "cup", c.value), "");
  StartOptions o = on_entry(dir, name);
  o.argv = {"/bin/sh", "-c", "exec \"$0\" 2>\"$1\"", QUOX2_BINARY, dir.file("err.txt")};
  VtermSession s;
  s.start(o);
  auto status = s.wait_exit(10000);
  ASSERT_TRUE(status.has_value()) << "still running; screen:\n" << s.screen_text();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << describe(*status);
  std::string err = read_file(dir.file("err.txt"));
  EXPECT_NE(err.find("'" + name + "' cannot place the cursor"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(s.log().find('\x1b'), std::string::npos) << "escape sequences on the terminal";
  EXPECT_FALSE(s.altscreen());
  EXPECT_EQ(not_restored(s), "");
}

INSTANTIATE_TEST_SUITE_P(Terminfo, UnsafeCup,
                         testing::Values(CupCase{"cup_string", "\\E[%i%p1%s;%p2%sH"},
                                         CupCase{"cup_strlen", "\\E[%i%p1%l%d;%p2%dH"},
                                         CupCase{"cup_third_parameter", "\\E[%i%p1%d;%p3%dH"}),
                         CaseName());

}  // namespace
}  // namespace e2e
