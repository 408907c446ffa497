// SPDX-License-Identifier: GPL-2.0-or-later
// The harness itself, checked with /bin/sh and standard tools whose
// behaviour is known, so that a failing quox2 test points at quox2.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/case_support.h"

namespace e2e {
namespace {

// Runs the script to its end and returns its wait status.
int run_to_end(VtermSession& s, const StartOptions& o) {
  // Starts the program and waits for it under the harness's default timeout. A run that does not
  // end is a soft failure, since ASSERT cannot be used in a function returning a value. The caller
  // then gets -1, which is neither an exit nor a signal to WIFEXITED and WIFSIGNALED on Linux, so
  // its own status check fails too.
  s.start(o);
  auto status = s.wait_exit();
  EXPECT_TRUE(status.has_value()) << "still running; screen:\n" << s.screen_text();
  return status.value_or(-1);
}

TEST(VtermSession, PlainTextLandsOnItsRows) {
  VtermSession s;
  // The doubled backslashes leave the octal escapes to the shell's printf, which writes the UTF-8
  // bytes of é, ─ and 漢.
  int st = run_to_end(s, shell("printf 'hello  \\nh\\303\\251\\342\\224\\200\\346\\274\\242x'"));
  ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  EXPECT_EQ(s.row_text(1), "hello");
  // With false the row keeps its blanks up to the full width: 5 letters and 75 spaces make 80
  // columns. Without it trailing blanks are cut, even the two that were really written.
  EXPECT_EQ(s.row_text(1, false), "hello" + std::string(75, ' '));
  EXPECT_EQ(s.row_text(2), "hé─漢x");
  EXPECT_EQ(s.row_text(3), "");
  // h, é and ─ take columns 1 to 3 and the double-width 漢 takes 4 and 5, so x stands in column 6
  // and the cursor waits in 7.
  EXPECT_EQ(s.cell(4, 2).ch, "漢");
  EXPECT_EQ(s.cell(4, 2).width, 2);
  EXPECT_EQ(s.cell(6, 2).ch, "x");
  EXPECT_EQ(s.cursor(), (Pos{7, 2}));
  EXPECT_TRUE(s.screen_contains("─漢"));
  EXPECT_FALSE(s.screen_contains("hello!"));
  EXPECT_EQ(s.log(), "hello  \r\nhé─漢x");  // ONLCR turns the line feed into CR LF
  EXPECT_GT(s.damage_count(), 0u);
}

TEST(VtermSession, CursorAddressingIsOneBased) {
  VtermSession s;
  // The escape sequence names the row first, while cell() and Pos take the column first: "5;10H"
  // is cell(10, 5). The last move takes the cursor away from the corner after Z.
  run_to_end(s, shell("printf '\\033[5;10HA\\033[25;80HZ\\033[12;3H'"));
  EXPECT_EQ(s.cell(10, 5).ch, "A");
  EXPECT_EQ(s.cell(80, 25).ch, "Z");
  EXPECT_EQ(s.cursor(), (Pos{3, 12}));
}

struct AttrCase {
  const char* name;
  const char* sgr;  // printf format text before the cell written
  Color::Kind fg_kind;
  // -1 stands for no such value. Index 200 has fg_index 200 but fg_ansi -1, as it lies outside the
  // 16 ANSI colours; an RGB colour that matches no palette entry has -1 in both.
  int fg_ansi, fg_index, bg_ansi;
  bool bold, reverse;
};

class Attributes : public testing::TestWithParam<AttrCase> {};

TEST_P(Attributes, ReadBackFromTheCell) {
  const AttrCase& c = GetParam();
  VtermSession s;
  // Writes X with the attributes under test, then resets and writes Y, so that one run checks both
  // that they take effect and that they end.
  run_to_end(s, shell(std::string("printf '") + c.sgr + "X\\033[mY'"));
  Cell x = s.cell(1, 1);
  EXPECT_EQ(x.ch, "X");
  EXPECT_EQ(x.fg.kind, c.fg_kind) << to_string(x.fg);
  EXPECT_EQ(x.fg.ansi, c.fg_ansi) << to_string(x.fg);
  EXPECT_EQ(x.fg.index, c.fg_index) << to_string(x.fg);
  EXPECT_EQ(x.bg.ansi, c.bg_ansi) << to_string(x.bg);
  EXPECT_EQ(x.bold, c.bold);
  EXPECT_EQ(x.reverse, c.reverse);
  // The reset after X leaves the next cell plain.
  Cell y = s.cell(2, 1);
  EXPECT_EQ(y.fg.kind, Color::Kind::Default);
  EXPECT_EQ(y.bg.kind, Color::Kind::Default);
  EXPECT_FALSE(y.bold || y.reverse);
}

using K = Color::Kind;
// SGR 30 to 37 give ANSI 0 to 7 and 90 to 97 give 8 to 15; backgrounds lie ten higher, so 104 is
// 12. The last case also fixes that bold does not brighten the colour (green stays 2, not 10) and
// that reverse is reported as a flag, with the foreground left as it was set.
INSTANTIATE_TEST_SUITE_P(
    Sgr, Attributes,
    testing::Values(
        AttrCase{"plain", "", K::Default, -1, -1, -1, false, false},
        AttrCase{"red", "\\033[31m", K::Indexed, 1, 1, -1, false, false},
        AttrCase{"blue_bg", "\\033[44m", K::Default, -1, -1, 4, false, false},
        AttrCase{"bright_red", "\\033[91m", K::Indexed, 9, 9, -1, false, false},
        AttrCase{"grey_on_black", "\\033[37;40m", K::Indexed, 7, 7, 0, false, false},
        AttrCase{"white_on_blue", "\\033[97;104m", K::Indexed, 15, 15, 12, false, false},
        AttrCase{"index_3", "\\033[38;5;3m", K::Indexed, 3, 3, -1, false, false},
        AttrCase{"index_200", "\\033[38;5;200m", K::Indexed, -1, 200, -1, false, false},
        AttrCase{"rgb", "\\033[38;2;10;20;30m", K::Rgb, -1, -1, -1, false, false},
        AttrCase{"bold", "\\033[1m", K::Default, -1, -1, -1, true, false},
        AttrCase{"reverse", "\\033[7m", K::Default, -1, -1, -1, false, true},
        AttrCase{"bold_green_reverse", "\\033[1;32;7m", K::Indexed, 2, 2, -1, true, true}),
    CaseName());

TEST(VtermSession, RgbColoursKeepTheirValues) {
  VtermSession s;
  // One sequence sets both colours: 38;2 takes the next three numbers for the foreground, 48;2 the
  // three after it for the background.
  run_to_end(s, shell("printf '\\033[38;2;10;20;30;48;2;200;100;50mX'"));
  Cell x = s.cell(1, 1);
  EXPECT_EQ((std::vector<int>{x.fg.r, x.fg.g, x.fg.b}), (std::vector<int>{10, 20, 30}));
  EXPECT_EQ((std::vector<int>{x.bg.r, x.bg.g, x.bg.b}), (std::vector<int>{200, 100, 50}));
}

// An RGB colour equal to a palette entry counts as that ANSI colour.
TEST(VtermSession, RgbOfAPaletteEntryMapsToItsAnsiIndex) {
  for (int ansi : {1, 4, 7, 8, 15}) {
    VtermSession indexed;
    // The bright half starts again at 90: 7 becomes 37, 8 becomes 90 and 15 becomes 97.
    std::string sgr = ansi < 8 ? std::to_string(30 + ansi) : std::to_string(90 + ansi - 8);
    run_to_end(indexed, shell("printf '\\033[" + sgr + "mX'"));
    // The RGB values come from the emulator's own palette, so the test holds no copy of it that
    // would have to be kept in step.
    Color want = indexed.cell(1, 1).fg;
    ASSERT_EQ(want.ansi, ansi);

    VtermSession rgb;
    run_to_end(rgb, shell("printf '\\033[38;2;" + std::to_string(want.r) + ";" +
                          std::to_string(want.g) + ";" + std::to_string(want.b) + "mX'"));
    Color got = rgb.cell(1, 1).fg;
    // The kind still tells how the colour was asked for; the match with the palette shows in ansi
    // alone.
    EXPECT_EQ(got.kind, Color::Kind::Rgb);
    EXPECT_EQ(got.ansi, ansi) << to_string(got);
  }
}

struct ModeCase {
  const char* name;
  const char* script;
  bool cursor_visible, altscreen;
  // One of libvterm's VTERM_PROP_MOUSE_ values.
  int mouse;
  const char* title;
};

class Modes : public testing::TestWithParam<ModeCase> {};

TEST_P(Modes, AreReportedAsTheEmulatorHasThem) {
  const ModeCase& c = GetParam();
  VtermSession s;
  int st = run_to_end(s, shell(c.script));
  // A script that fails, such as tput without a terminal entry, would leave the modes at their
  // defaults and could pass for a mode that was not set.
  ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << c.script;
  EXPECT_EQ(s.cursor_visible(), c.cursor_visible);
  EXPECT_EQ(s.altscreen(), c.altscreen);
  EXPECT_EQ(s.mouse_mode(), c.mouse);
  EXPECT_EQ(s.title(), c.title);
}

// Mode 25 has to be found inside a parameter list and in a sequence split between two writes, yet
// not in 251, not without the question mark and not in the text of a title. In "\\0337" printf
// takes three octal digits, so it writes ESC and then 7, which saves the cursor; ESC 8 restores
// it. ESC c is the full reset and ESC [!p the soft one.
INSTANTIATE_TEST_SUITE_P(
    Decset, Modes,
    testing::Values(
        ModeCase{"nothing", "printf x", true, false, VTERM_PROP_MOUSE_NONE, ""},
        ModeCase{"hide_cursor", "printf '\\033[?25l'", false, false, VTERM_PROP_MOUSE_NONE, ""},
        ModeCase{"tput_civis", "tput civis", false, false, VTERM_PROP_MOUSE_NONE, ""},
        ModeCase{"tput_civis_cnorm", "tput civis; tput cnorm", true, false, VTERM_PROP_MOUSE_NONE,
                 ""},
        ModeCase{"hide_among_others", "printf '\\033[?12;25;1000l'", false, false,
                 VTERM_PROP_MOUSE_NONE, ""},
        ModeCase{"hide_split_across_writes", "printf '\\033[?2'; sleep 0.05; printf '5l'", false,
                 false, VTERM_PROP_MOUSE_NONE, ""},
        ModeCase{"not_mode_25", "printf '\\033[?251l\\033[25l\\033]2;[?25l\\007'", true, false,
                 VTERM_PROP_MOUSE_NONE, "[?25l"},
        // xterm keeps the visibility across a restored cursor; libvterm alone would not.
        ModeCase{"shown_across_restore", "printf '\\033[?25l\\0337\\033[?25h\\0338'", true, false,
                 VTERM_PROP_MOUSE_NONE, ""},
        ModeCase{"shown_before_leaving_altscreen",
                 "printf '\\033[?25l\\033[?1049h\\033[?25h\\033[?1049l'", true, false,
                 VTERM_PROP_MOUSE_NONE, ""},
        ModeCase{"hidden_across_altscreen", "printf '\\033[?1049h\\033[?25l\\033[?1049l'", false,
                 false, VTERM_PROP_MOUSE_NONE, ""},
        ModeCase{"reset_shows", "printf '\\033[?25l\\033c'", true, false, VTERM_PROP_MOUSE_NONE,
                 ""},
        ModeCase{"soft_reset_shows", "printf '\\033[?25l\\033[!p'", true, false,
                 VTERM_PROP_MOUSE_NONE, ""},
        ModeCase{"altscreen", "printf '\\033[?1049h'", true, true, VTERM_PROP_MOUSE_NONE, ""},
        ModeCase{"tput_smcup", "tput smcup", true, true, VTERM_PROP_MOUSE_NONE, ""},
        ModeCase{"altscreen_left", "printf '\\033[?1049h\\033[?1049l'", true, false,
                 VTERM_PROP_MOUSE_NONE, ""},
        ModeCase{"mouse_click", "printf '\\033[?1000h'", true, false, VTERM_PROP_MOUSE_CLICK, ""},
        ModeCase{"mouse_drag_sgr", "printf '\\033[?1002h\\033[?1006h'", true, false,
                 VTERM_PROP_MOUSE_DRAG, ""},
        ModeCase{"mouse_move", "printf '\\033[?1003h'", true, false, VTERM_PROP_MOUSE_MOVE, ""},
        ModeCase{"mouse_off", "printf '\\033[?1000h\\033[?1002h\\033[?1002l\\033[?1000l'", true,
                 false, VTERM_PROP_MOUSE_NONE, ""},
        ModeCase{"title", "printf '\\033]2;a title\\007'", true, false, VTERM_PROP_MOUSE_NONE,
                 "a title"},
        ModeCase{"all_at_once", "printf '\\033[?1049h\\033[?25l\\033[?1000h\\033]0;t\\007'", false,
                 true, VTERM_PROP_MOUSE_CLICK, "t"}),
    CaseName());

TEST(VtermSession, PropertyChangesAreKeptInOrderWithTheirChunk) {
  VtermSession s;
  // The pause lets the two halves arrive separately, so that the changes belong to different
  // points of the output.
  run_to_end(s, shell("printf 'ab\\033[?25l'; sleep 0.05; printf 'cd\\033[?25h'"));
  // Asks about the whole run, not the state at its end: the cursor is visible again by then, but
  // it was hidden once.
  ASSERT_TRUE(s.ever_had(VTERM_PROP_CURSORVISIBLE, 0));
  EXPECT_FALSE(s.ever_had(VTERM_PROP_ALTSCREEN, 1));
  std::vector<int> visibility;
  // Changes of other properties may stand in the same list, so those of the cursor are picked out,
  // in order.
  for (const auto& c : s.prop_changes())
    if (c.prop == VTERM_PROP_CURSORVISIBLE) {
      visibility.push_back(c.value);
      // The offset is a position in the log, so it must lie within the bytes received.
      EXPECT_LT(c.offset, s.log().size());
    }
  // Hidden, then shown. The visible cursor at the start is no change and has no entry.
  EXPECT_EQ(visibility, (std::vector<int>{0, 1}));
  EXPECT_TRUE(s.cursor_visible());
}

TEST(VtermSession, NormalScreenComesBackAfterTheAlternateOne) {
  VtermSession s;
  // Mode 1049 saves the cursor and switches to a cleared alternate screen; leaving it brings back
  // both the old text and the old position.
  run_to_end(s, shell("printf 'normal\\033[?1049h'; printf 'alternate'; sleep 0.05; "
                      "printf '\\033[?1049l'"));
  EXPECT_TRUE(s.ever_had(VTERM_PROP_ALTSCREEN, 1));
  EXPECT_EQ(s.row_text(1), "normal");
  EXPECT_FALSE(s.screen_contains("alternate"));
  // The column after the six letters of "normal", not the place where "alternate" ended.
  EXPECT_EQ(s.cursor(), (Pos{7, 1}));
}

TEST(VtermSession, LinesScrolledOffAreKept) {
  VtermSession s;
  // The line feed after 30 moves on to a 31st line, so on 25 rows six lines scroll off: 1 to 6 are
  // kept, 7 is at the top, 30 is on row 24 and row 25 is empty.
  run_to_end(s, shell("seq 1 30"));
  EXPECT_EQ(s.scrollback(), (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
  EXPECT_EQ(s.row_text(1), "7");
  EXPECT_EQ(s.row_text(24), "30");
}

struct ReplyCase {
  const char* name;
  const char* query;
  // Bytes that head waits for. It must match the reply exactly: if it is too large the script
  // hangs until the wait gives up, if too small the reply is cut.
  int length;
  const char* reply_hex;
};

class Replies : public testing::TestWithParam<ReplyCase> {};

// The emulator's answers to queries reach the program.
TEST_P(Replies, GoBackToTheProgram) {
  const ReplyCase& c = GetParam();
  VtermSession s;
  // A reply has no line end, so the terminal must leave canonical mode or head would not receive
  // it; without -echo the reply would also be echoed to the screen. The result goes on a line of
  // its own, in brackets, so that the match covers the whole reply.
  int st = run_to_end(
      s, shell(std::string("stty -icanon -echo min 1; printf '") + c.query + "'; r=$(head -c " +
               std::to_string(c.length) + " | od -An -tx1); printf '\\r\\n[%s]' \"$r\""));
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  EXPECT_TRUE(s.screen_contains(std::string("[") + c.reply_hex + "]")) << s.screen_text();
}

// od puts a space before each byte, hence the leading one. The first reply is ESC [ 3 ; 7 R, row
// before column as in the move that precedes the query.
INSTANTIATE_TEST_SUITE_P(
    Queries, Replies,
    testing::Values(ReplyCase{"cursor_position", "\\033[3;7H\\033[6n", 6, " 1b 5b 33 3b 37 52"},
                    ReplyCase{"device_attributes", "\\033[c", 7, " 1b 5b 3f 31 3b 32 63"}),
    CaseName());

TEST(VtermSession, SentBytesAreTyped) {
  VtermSession s;
  s.start(shell("printf 'name? '; read x; printf 'got:%s.' \"$x\""));
  // The prompt shows that the shell has got as far as the read before anything is typed.
  ASSERT_TRUE(s.wait_for_text("name?"));
  s.send("abc\r");  // Enter sends CR; ICRNL makes it a line end
  // The full stop straight after abc shows that no CR was left in the value read.
  ASSERT_TRUE(s.wait_for_text("got:abc."));
  EXPECT_EQ(s.row_text(1), "name? abc");  // echoed in cooked mode
  EXPECT_EQ(s.row_text(2), "got:abc.");
}

struct SizeCase {
  int cols, rows;
};

class Sizes : public testing::TestWithParam<SizeCase> {};

TEST_P(Sizes, TheProgramSeesTheSizeGiven) {
  StartOptions o = shell("stty size");
  o.cols = GetParam().cols;
  o.rows = GetParam().rows;
  VtermSession s;
  run_to_end(s, o);
  // stty size prints the rows first: 80 columns by 25 rows reads "25 80".
  EXPECT_EQ(s.row_text(1), std::to_string(o.rows) + " " + std::to_string(o.cols));
  // size() counts bytes, which equals columns here because the row holds ASCII alone.
  EXPECT_EQ(int(s.row_text(1, false).size()), o.cols);
  EXPECT_EQ(s.rows(), o.rows);
}

INSTANTIATE_TEST_SUITE_P(Start, Sizes,
                         testing::Values(SizeCase{80, 25}, SizeCase{132, 43}, SizeCase{40, 10}));

TEST(VtermSession, ResizeSignalsTheProgramAndResizesTheScreen) {
  VtermSession s;
  // The trap is set before the first stty size, so once that output is seen a WINCH cannot be
  // missed. The shell runs a trap after its foreground command returns, so the short sleeps keep
  // the delay small.
  s.start(
      shell("trap 'stty size; printf \"\\033[30;100HQ\"; exit 0' WINCH; stty size; "
            "while :; do sleep 0.05; done"));
  ASSERT_TRUE(s.wait_for_text("25 80"));  // the trap is set
  s.resize(100, 30);
  ASSERT_TRUE(s.wait_for_text("30 100")) << s.screen_text();
  auto st = s.wait_exit();
  ASSERT_TRUE(st.has_value());
  EXPECT_TRUE(WIFEXITED(*st) && WEXITSTATUS(*st) == 0);
  EXPECT_EQ(int(s.row_text(1, false).size()), 100);
  EXPECT_EQ(s.rows(), 30);
  // Q was sent to the last cell of the new size. A screen still at 80 by 25 would have held the
  // cursor back at its own edge.
  EXPECT_EQ(s.cell(100, 30).ch, "Q");
  EXPECT_THROW(s.cell(101, 30), std::out_of_range);
}

struct LocaleCase {
  const char* name;
  // A string sets the variable, nullopt removes it, and a variable not named keeps the harness's
  // default.
  std::map<std::string, std::optional<std::string>> env;
  bool utf8;
};

class Cooked : public testing::TestWithParam<LocaleCase> {};

TEST_P(Cooked, TerminalStartsLikeAFreshXterm) {
  StartOptions o = shell("true");
  o.env = GetParam().env;
  VtermSession s;
  run_to_end(s, o);
  const termios& t = s.termios_before();
  for (tcflag_t bit : {ICANON, ECHO, ISIG}) EXPECT_TRUE(t.c_lflag & bit) << bit;
  EXPECT_TRUE(t.c_iflag & ICRNL);
  // Compared with the mask itself, since a plain test of the bits would pass with just one of the
  // two set.
  EXPECT_TRUE((t.c_oflag & (OPOST | ONLCR)) == (OPOST | ONLCR));
  // IUTF8 makes the line discipline erase whole UTF-8 characters in cooked mode, so it has to
  // follow the locale the program is given.
  EXPECT_EQ(bool(t.c_iflag & IUTF8), GetParam().utf8);
  EXPECT_EQ(t.c_cc[VINTR], 0x03);
  EXPECT_EQ(t.c_cc[VMIN], 1);
  EXPECT_FALSE(s.fd_flags_before() & O_NONBLOCK);
}

// LC_ALL outranks LANG, so LANG decides once LC_ALL is removed, and the spelling "utf8" counts as
// well as "UTF-8". With neither set the locale is C, without UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Locales, Cooked,
    testing::Values(LocaleCase{"default", {}, true},
                    LocaleCase{"c_locale", {{"LC_ALL", "C"}, {"LANG", "C"}}, false},
                    LocaleCase{
                        "lang_only", {{"LC_ALL", std::nullopt}, {"LANG", "en_US.utf8"}}, true},
                    LocaleCase{"none", {{"LC_ALL", std::nullopt}, {"LANG", std::nullopt}}, false}),
    CaseName());

struct TermiosCase {
  const char* name;
  const char* script;
  const char* diff_mentions;  // empty: no difference
};

class TermiosAfter : public testing::TestWithParam<TermiosCase> {};

TEST_P(TermiosAfter, ComparesWithTheModesBefore) {
  const TermiosCase& c = GetParam();
  VtermSession s;
  s.start(shell(c.script));
  ASSERT_TRUE(s.wait_exit().has_value());
  // The modes can still be read after the program has ended, which is what lets a test check that
  // the terminal was given back.
  auto now = s.termios_now();
  ASSERT_TRUE(now.has_value());
  std::string diff = termios_diff(s.termios_before(), *now);
  // The empty case needs its own branch: find("") succeeds on any text, so it would accept any
  // difference.
  if (*c.diff_mentions == '\0')
    EXPECT_EQ(diff, "");
  else
    EXPECT_NE(diff.find(c.diff_mentions), std::string::npos) << diff;
}

// The line feed in "-ECHO\n" ends the name, so that a longer one such as ECHOE does not match.
// Control characters are shown as numbers: ^C is 3 and ^A is 1.
INSTANTIATE_TEST_SUITE_P(Stty, TermiosAfter,
                         testing::Values(TermiosCase{"untouched", "printf ok", ""},
                                         TermiosCase{"no_echo", "stty -echo", "-ECHO\n"},
                                         TermiosCase{"raw", "stty raw", "-ICANON"},
                                         TermiosCase{"raw_output", "stty raw", "-OPOST"},
                                         TermiosCase{"put_back", "stty -echo; stty echo", ""},
                                         TermiosCase{"saved_and_restored",
                                                     "m=$(stty -g); stty raw -echo; stty \"$m\"",
                                                     ""},
                                         TermiosCase{"min", "stty min 0", "VMIN 1 -> 0"},
                                         TermiosCase{"intr", "stty intr ^A", "VINTR 3 -> 1"}),
                         CaseName());

TEST(TermiosDiff, NamesEachChangedFlag) {
  termios a{};
  a.c_lflag = ECHO | ICANON;
  termios b = a;
  EXPECT_EQ(termios_diff(a, b), "");
  // Against a, ISIG is added, ECHO is gone and ICANON stands in both, so the last must not be
  // mentioned.
  b.c_lflag = ICANON | ISIG;
  std::string d = termios_diff(a, b);
  EXPECT_NE(d.find("+ISIG"), std::string::npos) << d;
  EXPECT_NE(d.find("-ECHO"), std::string::npos) << d;
  EXPECT_EQ(d.find("ICANON"), std::string::npos) << d;
}

TEST(VtermSession, OpenFileFlagsSetByTheProgramAreSeen) {
  if (access("/usr/bin/perl", X_OK) != 0) GTEST_SKIP() << "needs perl to set O_NONBLOCK";
  StartOptions o;
  // O_NONBLOCK belongs to the open file description and not to the process, so it outlasts the
  // program that set it on its standard input.
  o.argv = {"/usr/bin/perl", "-MFcntl", "-e",
            "fcntl(STDIN, F_SETFL, fcntl(STDIN, F_GETFL, 0) | O_NONBLOCK) or die"};
  VtermSession s;
  int st = run_to_end(s, o);
  ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << s.screen_text();
  ASSERT_TRUE(s.fd_flags_now().has_value());
  EXPECT_TRUE(*s.fd_flags_now() & O_NONBLOCK);
  EXPECT_FALSE(s.fd_flags_before() & O_NONBLOCK);
}

struct EndCase {
  const char* name;
  const char* script;
  int signal_sent;  // 0: none; -1: the terminal is closed
  bool signaled;
  // Which of the two it is depends on signaled.
  int code;  // exit code or signal number
};

class Endings : public testing::TestWithParam<EndCase> {};

TEST_P(Endings, GiveTheWaitStatus) {
  const EndCase& c = GetParam();
  VtermSession s;
  // "ready" is awaited before a signal is sent or the terminal closed, so that the shell is
  // running the script by then.
  s.start(shell(std::string("printf ready; ") + c.script));
  ASSERT_TRUE(s.wait_for_text("ready"));
  if (c.signal_sent > 0) s.signal(c.signal_sent);
  if (c.signal_sent < 0) s.close_master();
  auto st = s.wait_exit();
  ASSERT_TRUE(st.has_value());
  EXPECT_FALSE(s.running());
  if (c.signaled) {
    ASSERT_TRUE(WIFSIGNALED(*st)) << std::hex << *st;
    EXPECT_EQ(WTERMSIG(*st), c.code);
  } else {
    ASSERT_TRUE(WIFEXITED(*st)) << std::hex << *st;
    EXPECT_EQ(WEXITSTATUS(*st), c.code);
  }
}

// Does not end by itself, so the end seen in a test comes from the signal or the hang-up.
const char* const kLoop = "while :; do sleep 0.05; done";

// In "hang_up" no signal is sent by the test: closing the master side makes the kernel send SIGHUP
// to the session leader on the terminal.
INSTANTIATE_TEST_SUITE_P(Status, Endings,
                         testing::Values(EndCase{"exit_0", "exit 0", 0, false, 0},
                                         EndCase{"exit_3", "exit 3", 0, false, 3},
                                         EndCase{"kills_itself", "kill -TERM $$", 0, true, SIGTERM},
                                         EndCase{"sigterm", kLoop, SIGTERM, true, SIGTERM},
                                         EndCase{"sighup", kLoop, SIGHUP, true, SIGHUP},
                                         EndCase{"sigint", kLoop, SIGINT, true, SIGINT},
                                         EndCase{"sigkill", kLoop, SIGKILL, true, SIGKILL},
                                         EndCase{"hang_up", kLoop, -1, true, SIGHUP}),
                         CaseName());

TEST(VtermSession, ChunksRecordWhenOutputArrived) {
  VtermSession s;
  run_to_end(s, shell("printf one; sleep 0.3; printf two"));
  ASSERT_EQ(s.log(), "onetwo");
  // At least two, since a single write may also arrive in pieces.
  ASSERT_GE(s.chunks().size(), 2u);
  EXPECT_EQ(s.chunks().front().offset, 0u);
  for (size_t i = 1; i < s.chunks().size(); ++i) {
    // Offsets grow strictly, so no chunk is empty; two chunks may carry the same time.
    EXPECT_GT(s.chunks()[i].offset, s.chunks()[i - 1].offset);
    EXPECT_GE(s.chunks()[i].at, s.chunks()[i - 1].at);
  }
  EXPECT_GE(s.arrival(0), s.started_at());
  // A lower bound only: a slow machine stretches the gap, never shrinks it.
  EXPECT_GE(s.arrival(3) - s.arrival(2), std::chrono::milliseconds(250));
  // "onetwo" has bytes 0 to 5. Byte 2 is the last of "one" and byte 3 the first of "two", so the
  // pause lies between them, and 6 is just past the end.
  EXPECT_THROW(s.arrival(6), std::out_of_range);
}

TEST(VtermSession, WaitUntilGivesUpOnAnEndedProgram) {
  VtermSession s;
  s.start(shell("printf bye"));
  auto before = Clock::now();
  // The end of the program ends the wait. The limit of 60 seconds is far above the 30 allowed
  // below, so running into it would show.
  EXPECT_FALSE(s.wait_for_text("never written", 60000));
  EXPECT_LT(Clock::now() - before, std::chrono::seconds(30));
  EXPECT_FALSE(s.running());
  // Output written just before the exit is still read and drawn.
  EXPECT_EQ(s.row_text(1), "bye");
}

TEST(VtermSession, PumpStopsOnceTheProgramHasEnded) {
  VtermSession s;
  s.start(shell("printf done"));
  auto before = Clock::now();
  s.pump(60000);
  EXPECT_LT(Clock::now() - before, std::chrono::seconds(30));
  EXPECT_EQ(s.log(), "done");
}

TEST(VtermSession, WaitUntilTimesOutOnASilentProgram) {
  VtermSession s;
  // exec puts sleep in place of the shell, so a single process stays silent for 5 seconds, far
  // longer than the 50 ms waited.
  s.start(shell("printf start; exec sleep 5"));
  ASSERT_TRUE(s.wait_for_text("start"));
  EXPECT_FALSE(s.wait_for_log("more", 50));
  EXPECT_TRUE(s.running());
}

struct EnvCase {
  const char* name;
  std::map<std::string, std::optional<std::string>> env;
  const char* shown;
};

class Environment : public testing::TestWithParam<EnvCase> {};

TEST_P(Environment, ReachesTheProgram) {
  // "${X-unset}" gives the word for a variable that is not set, while one set to nothing shows as
  // empty. The fields are TERM, LANG, LC_ALL and E2E_PROBE, in that order.
  StartOptions o = shell(
      "printf '%s|%s|%s|%s' \"${TERM-unset}\" \"${LANG-unset}\" "
      "\"${LC_ALL-unset}\" \"${E2E_PROBE-unset}\"");
  o.env = GetParam().env;
  VtermSession s;
  run_to_end(s, o);
  EXPECT_EQ(s.row_text(1), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Overrides, Environment,
    testing::Values(EnvCase{"defaults", {}, "xterm-256color|C.UTF-8|C.UTF-8|unset"},
                    EnvCase{"term", {{"TERM", "vt100"}}, "vt100|C.UTF-8|C.UTF-8|unset"},
                    EnvCase{"unset",
                            {{"LANG", std::nullopt}, {"TERM", std::nullopt}},
                            "unset|unset|C.UTF-8|unset"},
                    EnvCase{"added", {{"E2E_PROBE", "x y"}}, "xterm-256color|C.UTF-8|C.UTF-8|x y"}),
    CaseName());

TEST(VtermSession, RunsInTheWorkingDirectoryGiven) {
  // pwd -P prints the path with symbolic links resolved, so the expected path must be resolved
  // too. mkdtemp then replaces the X's in place, leaving the real name in dir. The path has to fit
  // on one row of 80 columns to compare equal.
  std::string dir = std::filesystem::canonical(testing::TempDir()).string() + "/cwd-XXXXXX";
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  StartOptions o = shell("pwd -P");
  o.cwd = dir;
  VtermSession s;
  run_to_end(s, o);
  EXPECT_EQ(s.row_text(1), dir);
  std::filesystem::remove(dir);
}

// A size in the environment would override the terminal's own.
TEST(VtermSession, InheritedSizeVariablesAreDropped) {
  // Set in the test process itself, from which the program would inherit them, and removed again
  // afterwards so that later tests do not see them.
  setenv("COLUMNS", "33", 1);
  setenv("LINES", "11", 1);
  VtermSession s;
  run_to_end(s, shell("printf '%s|%s' \"${COLUMNS-unset}\" \"${LINES-unset}\""));
  unsetenv("COLUMNS");
  unsetenv("LINES");
  EXPECT_EQ(s.row_text(1), "unset|unset");
}

TEST(VtermSession, ProgramThatCannotRunIsAnError) {
  VtermSession s;
  StartOptions o;
  o.argv = {"/nonexistent/program"};
  // A failed exec comes back from start() as an exception, not as the exit status of a child.
  EXPECT_THROW(s.start(o), std::runtime_error);
}

// The count includes ".", ".." and the descriptor opendir itself uses. These are the same at each
// call, so two counts can be compared, but one alone is not the number of open files.
int open_fds() {
  int n = 0;
  DIR* d = opendir("/proc/self/fd");
  while (readdir(d) != nullptr) ++n;
  closedir(d);
  return n;
}

TEST(VtermSession, LeavesNoProcessAndNoDescriptorBehind) {
  int fds_before = open_fds();
  // Declared outside the block because it is needed after the session is destroyed.
  pid_t pid;
  {
    // The script loops without end, so it is the destructor at the end of this block that has to
    // stop it and reap it.
    VtermSession s;
    s.start(shell("printf up; while :; do sleep 1; done"));
    ASSERT_TRUE(s.wait_for_text("up"));
    pid = s.pid();
  }
  // Reaped, not a zombie: a zombie would still take signal 0.
  EXPECT_EQ(kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
  // -1 means there is no such child left to wait for; 0 would mean that it is still running.
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);
  EXPECT_EQ(open_fds(), fds_before);
}

struct StripCase {
  const char* name;
  std::string in, out;
};

class StripEscapes : public testing::TestWithParam<StripCase> {};

TEST_P(StripEscapes, LeavesThePlainText) {
  EXPECT_EQ(strip_escapes(GetParam().in), GetParam().out);
}

// A sequence goes up to its final byte, so the t of "22;0;0t" is removed and the x after it stays.
// A title ends at BEL or at ESC and backslash, a charset choice is three bytes and a keypad mode
// two. A sequence cut off by the end of the text is dropped, while CR and LF are kept.
INSTANTIATE_TEST_SUITE_P(Forms, StripEscapes,
                         testing::Values(StripCase{"plain", "a line\r\n", "a line\r\n"},
                                         StripCase{"sgr", "a\x1b[1;31mb\x1b[m", "ab"},
                                         StripCase{"private_modes", "\x1b[?1049h\x1b[22;0;0tx",
                                                   "x"},
                                         StripCase{"osc_bel", "\x1b]2;title\x07y", "y"},
                                         StripCase{"osc_st", "\x1b]0;title\x1b\\z", "z"},
                                         StripCase{"charset", "\x1b(Bq\x1b)0r", "qr"},
                                         StripCase{"keypad", "\x1b=k\x1b>", "k"},
                                         StripCase{"cut_short", "end\x1b[", "end"}),
                         CaseName());

}  // namespace
}  // namespace e2e
