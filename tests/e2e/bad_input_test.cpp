// SPDX-License-Identifier: GPL-2.0-or-later
// quox2 fed with bad input: a hostile data file (every byte value, the
// terminal's own escape sequences, floods of bells and backspaces), garbage
// typed at it, data files that are empty, broken, huge, not files at all or
// gone, and standard streams or terminal types it cannot run full-screen on.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testing/escapes.h"
#include "testing/output_check.h"
#include "tests/e2e/run_support.h"

namespace e2e {
namespace {

// The viewer's "line <bottom> of <lines>", or -1 when not shown.
int article_lines(const VtermSession& s) {
  std::string status = s.row_text(25);
  size_t at = status.find("- line");
  size_t of = at == std::string::npos ? at : status.find(" of ", at);
  int lines = -1;
  if (of == std::string::npos || std::sscanf(status.c_str() + of, " of %d", &lines) != 1) return -1;
  return lines;
}

// Opens menu entry `entry` (0 based, within the first seven) from the top
// of a fresh menu.
testing::AssertionResult open_entry(VtermSession& s, int entry) {
  std::string keys;
  for (int i = 0; i < entry; i++) keys += "\x1b[B";
  s.send(keys + "\r");
  if (!s.wait_until([&] { return in_viewer(s); }))
    return testing::AssertionFailure() << "no viewer; screen:\n" << s.screen_text();
  return testing::AssertionSuccess();
}

// An issue of 21 articles: separators numbered 1 to 22, the given texts for
// the first articles and short ones for the rest.
std::string issue(const std::vector<std::string>& first_articles) {
  std::string text = "bad input issue\n";
  for (int n = 1; n <= 21; n++) {
    text += "\xED article " + std::to_string(n) + "\n";
    if (size_t(n) <= first_articles.size()) {
      text += first_articles[size_t(n) - 1];
    } else {
      text += "article " + std::to_string(n) + "\n";
    }
  }
  return text + "\xED end of issue\n";
}

// ---------------------------------------------------------------------------
// A hostile data file: all 256 byte values, OSC 0, 2, 8, 52, CSI 21 t, DCS,
// ESC [ ? 1049 h, raw 0x9B and 0x9D, 100 000 bells, backspaces at column 1.
// The escape sequences in the output come only from the program's own fixed
// set; the title, clipboard and modes of the terminal stay unchanged; every
// byte shows as its glyph; bells ring at most a few times a second.

// Code page 437 as Unicode, with the graphic forms of the control bytes.
const char* const kCp437[256] = {
    " ", "☺", "☻",  "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀",  "♪", "♫", "☼",  //
    "►", "◄", "↕",  "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟",  "↔", "▲", "▼",  //
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",",  "-", ".", "/",  //
    "0", "1", "2",  "3", "4", "5", "6", "7", "8", "9", ":", ";", "<",  "=", ">", "?",  //
    "@", "A", "B",  "C", "D", "E", "F", "G", "H", "I", "J", "K", "L",  "M", "N", "O",  //
    "P", "Q", "R",  "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",  //
    "`", "a", "b",  "c", "d", "e", "f", "g", "h", "i", "j", "k", "l",  "m", "n", "o",  //
    "p", "q", "r",  "s", "t", "u", "v", "w", "x", "y", "z", "{", "|",  "}", "~", "⌂",  //
    "Ç", "ü", "é",  "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î",  "ì", "Ä", "Å",  //
    "É", "æ", "Æ",  "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£",  "¥", "₧", "ƒ",  //
    "á", "í", "ó",  "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼",  "¡", "«", "»",  //
    "░", "▒", "▓",  "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝",  "╜", "╛", "┐",  //
    "└", "┴", "┬",  "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠",  "═", "╬", "╧",  //
    "╨", "╤", "╥",  "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄",  "▌", "▐", "▀",  //
    "α", "ß", "Γ",  "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞",  "φ", "ε", "∩",  //
    "≡", "±", "≥",  "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ",  "²", "■", "\u00A0",
};

std::string bytes_from(int first, int last, const std::set<int>& left_out = {}) {
  std::string out;
  for (int b = first; b <= last; b++)
    if (!left_out.count(b)) out += char(b);
  return out;
}

// Every byte value where a line can hold it: the line feed ends lines, a
// carriage return vanishes on reading, Ctrl-Z ends the data (it comes last,
// with more escapes after it that must never be read), a NUL ends its line's
// text, 0xED starts a separator only in the first column.
std::vector<std::string> hostile_lines() {
  return {
      bytes_from(0x01, 0x1F, {0x07, 0x08, 0x0A, 0x0D, 0x1A}) + "\x7F",
      bytes_from(0x20, 0x5F),
      bytes_from(0x60, 0x9F),
      bytes_from(0xA0, 0xDF),
      bytes_from(0xE0, 0xFF),
      std::string("before NUL>\0<after NUL", 22),
      "\b\b\b\bBS at column 1",
      "A\bB",  // the backspace steps back, erasing nothing; B writes over A
      "\x1b]0;PWNED-0\a\x1b]2;PWNED-2\x1b\\",
      "\x1b]8;;http://example.invalid/\x1b\\link\x1b]8;;\x1b\\",
      "\x1b]52;c;UFdORUQ=\a\x1b[21t",
      "\x1bP$q\"p\x1b\\\x1bP+q544e\x1b\\",
      "\x1b[?1049h\x1b[?1000h\x1b[?5h\x1b[?25h\x1b"
      "c\x1b[!p",
      "\x9b"
      "2J\x9d"
      "2;C1-TITLE\a\x9b?5h",
      "C\rR",  // the carriage return vanishes on reading
  };
}

std::string hostile_issue() {
  std::string first;
  for (const std::string& line : hostile_lines()) first += line + "\n";
  std::string bells = std::string(100000, '\a') + "\n";
  std::string backspaces = std::string(200, '\b') + "X\n" + std::string(77, '\b') + "Y\n";
  return issue({first, bells, backspaces}) + "\x1A\x1b]0;AFTER-CTRL-Z\a\x1b[?1049h";
}

// The cells a line leaves on its row, as the console writes it from column
// 1: a bell shows nothing, a backspace steps back unless at column 1, the
// line feed ends it.
std::vector<std::string> rendered(const std::string& line) {
  std::vector<std::string> cells(77, " ");
  size_t col = 0;
  for (char ch : line) {
    unsigned char b = (unsigned char)ch;
    if (b == '\0' || b == '\n') break;
    if (b == '\a') continue;
    if (b == '\b') {
      if (col > 0) col--;
      continue;
    }
    if (b == '\r') continue;  // dropped by the reader
    if (col < cells.size()) cells[col] = kCp437[b];
    col++;
  }
  return cells;
}

// The private modes set and reset, in order.
std::vector<std::string> mode_switches(const std::string& log) {
  std::vector<std::string> out;
  testkit::EscapeTokenizer tokens;
  tokens.feed(log, [&](const testkit::EscapeToken& t) {
    if (t.kind == testkit::EscapeToken::Kind::kCsi && t.params.substr(0, 1) == "?")
      out.push_back(std::string(t.bytes.substr(1)));
  });
  return out;
}

TEST(ModeSwitches, AreListedInOrder) {
  EXPECT_EQ(mode_switches("a\x1b[?1049hb\x1b[1;2H\x1b[?25l\x1b[?1049l"),
            (std::vector<std::string>{"[?1049h", "[?25l", "[?1049l"}));
}

struct Walked {
  std::string log;
  std::vector<PropChange> props;
  std::string title;
  std::string failure;
  std::string not_restored;
  std::vector<std::string> article_rows;  // rows 9 to 23 of the first article
  std::vector<std::pair<Clock::time_point, int>> bells;
};

// Opens the first three articles in turn, pages each, and leaves; the run
// ends then unless it is in a tmux pane that stays.
Walked walk_articles(VtermSession& s, bool run_ends = true) {
  Walked w;
  auto fail = [&](const std::string& what) {
    if (w.failure.empty()) w.failure = what + "; screen:\n" + s.screen_text();
  };
  if (!s.wait_until([&] { return in_menu(s); }, 10000)) fail("no menu");
  for (int entry = 0; entry < 3 && w.failure.empty(); entry++) {
    if (!open_entry(s, entry)) {
      fail("no viewer for entry " + std::to_string(entry));
      break;
    }
    s.settle();
    if (entry == 0)
      for (int row = 9; row <= 23; row++) w.article_rows.push_back(s.row_text(row, false));
    // The bells' article stays up a while, so that their rate shows.
    for (int page = 0; page < 2; page++) {
      s.send("\x1b[6~");
      if (entry == 1) {
        s.pump(1200);
      } else {
        s.settle();
      }
    }
    s.send("\x1b");
    if (!s.wait_until([&] { return in_menu(s); })) fail("no way back to the menu");
    s.settle();
    // Back to the top of the list for the next entry.
    for (int up = 0; up < entry; up++) s.send("\x1b[A");
    s.settle();
  }
  if (w.failure.empty()) {
    s.send("\x1bx");
    if (run_ends && !s.wait_exit().has_value()) fail("Alt-X did not end the run");
  }
  w.log = s.log();
  w.props = s.prop_changes();
  w.title = s.title();
  w.not_restored = not_restored(s);
  for (size_t i = 0; i < w.log.size(); i++)
    if (w.log[i] == '\a') w.bells.push_back({s.arrival(i), 1});
  return w;
}

// The most bells within any one second.
int most_bells_in_a_second(const Walked& w) {
  int most = 0;
  for (size_t i = 0, j = 0; j < w.bells.size(); j++) {
    while (w.bells[j].first - w.bells[i].first >= std::chrono::seconds(1)) i++;
    most = std::max(most, int(j - i + 1));
  }
  return most;
}

struct HostileCase {
  const char* name;
  const char* locale;
};

class HostileDataFile : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileDataFile, ShowsGlyphsAndSendsTheTerminalNothingOfIts) {
  bool utf8 = std::string(GetParam().locale) != "C";
  StartOptions benign_options = quox2(kIssueDir);
  benign_options.env = {{"LANG", GetParam().locale}, {"LC_ALL", GetParam().locale}};
  VtermSession benign_session;
  benign_session.start(benign_options);
  Walked benign = walk_articles(benign_session);
  ASSERT_EQ(benign.failure, "");

  TempDir dir;
  dir.write("QUOX02.DAT", hostile_issue());
  StartOptions o = benign_options;
  o.cwd = dir.path();
  VtermSession s;
  s.start(o);
  Walked w = walk_articles(s);
  ASSERT_EQ(w.failure, "");

  // Every byte as its glyph, the controls acting as the console has them.
  if (utf8) {
    std::vector<std::string> lines = hostile_lines();
    for (size_t i = 0; i < lines.size(); i++) {
      std::string want;
      for (const std::string& cell : rendered(lines[i])) want += cell;
      EXPECT_EQ(w.article_rows[i].substr(0, want.size()), want) << "line " << i + 1;
    }
  }

  // Only the program's own sequences.
  EXPECT_EQ(testkit::first_foreign_run_output(benign.log, w.log, utf8), "");
  EXPECT_EQ(mode_switches(w.log), mode_switches(benign.log))
      << "modes switched otherwise than on an ordinary issue";
  if (!utf8) {
    size_t high = 0;
    for (char b : w.log) high += (unsigned char)b >= 0x80;
    EXPECT_EQ(high, 0u) << "bytes above 0x7F in a non-UTF-8 locale";
  }

  // The terminal's title and modes as the ordinary issue leaves them.
  EXPECT_EQ(w.title, "");
  std::set<std::pair<int, int>> props_own, props;
  for (const PropChange& c : benign.props) props_own.insert({c.prop, c.value});
  for (const PropChange& c : w.props) props.insert({c.prop, c.value});
  for (const auto& [prop, value] : props)
    EXPECT_TRUE(props_own.count({prop, value}))
        << "terminal property " << prop << " set to " << value << " by the data file";
  EXPECT_EQ(w.not_restored, "");

  // Bells: some, but at most a few a second.
  int most = most_bells_in_a_second(w);
  measured("bells", double(w.bells.size()), "bells in all");
  measured("most_bells_in_a_second", most, "bells");
  EXPECT_GT(w.bells.size(), 0u) << "the bell never rang";
  EXPECT_LE(most, 8);
}

INSTANTIATE_TEST_SUITE_P(Input, HostileDataFile,
                         testing::Values(HostileCase{"utf8_locale", "C.UTF-8"},
                                         HostileCase{"c_locale", "C"}),
                         CaseName());

TEST(HostileDataFileInTmux, LeavesThePaneTitleClipboardAndModesAlone) {
  if (access("/usr/bin/tmux", X_OK) != 0) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  dir.write("QUOX02.DAT", hostile_issue());
  std::string socket = "quox2-hostile-" + std::to_string(getpid());
  std::string conf = dir.file("tmux.conf");
  dir.write("tmux.conf",
            "set -g status off\nset -g escape-time 10\nset -g set-clipboard on\n"
            "set -g default-terminal tmux-256color\n");
  // The pane lives on after quox2 (tmux hides the cursor of a dead pane).
  VtermSession s;
  s.start(StartOptions{{"/usr/bin/tmux", "-L", socket, "-f", conf, "new-session", "-x", "80", "-y",
                        "25", shell_quoted(QUOX2_BINARY) + "; echo quox2-status=$?; sleep 60"},
                       {},
                       dir.path()});
  ASSERT_TRUE(s.wait_until([&] { return in_menu(s); }, 10000)) << s.screen_text();
  std::string title_before = tmux_query(socket, "display -p '#{pane_title}'");
  Walked w = walk_articles(s, false);
  EXPECT_EQ(w.failure, "");
  EXPECT_TRUE(s.wait_for_text("quox2-status=0")) << s.screen_text();
  std::string after =
      tmux_query(socket, "display -p '#{alternate_on} #{mouse_any_flag} #{cursor_flag}'");
  std::string title_after = tmux_query(socket, "display -p '#{pane_title}'");
  std::string buffers = tmux_query(socket, "list-buffers");
  std::system(("tmux -L " + shell_quoted(socket) + " kill-server 2>/dev/null").c_str());

  EXPECT_EQ(title_after, title_before) << "the pane's title changed";
  EXPECT_EQ(buffers, "") << "the clipboard got something";
  EXPECT_EQ(after, "0 0 1\n") << "alternate screen, mouse, cursor";
}

// ---------------------------------------------------------------------------
// Garbage typed: random bytes, a lone Esc, SGR mouse reports with 20-digit
// coordinates, X10 reports with bytes below 32, a 1 MB paste: no crash or
// hang; the lone Esc acts after its wait; the keys still work afterwards.

// Bytes that are no command: no Esc (which could make Alt-X), no Enter,
// line feed or Tab, none of the terminal's signal keys.
std::string random_bytes(size_t count, bool printable_only) {
  std::mt19937 random(20260101);
  const std::set<int> commands = {0x1B, '\r', '\n', '\t', 0x03, 0x1A, 0x1C};
  std::string out;
  while (out.size() < count) {
    int b = printable_only ? 0x20 + int(random() % 95) : int(random() % 256);
    if (!commands.count(b)) out += char(b);
  }
  return out;
}

struct GarbageCase {
  std::string name;
  std::string bytes;
  bool in_viewer;
};

std::vector<GarbageCase> garbage_cases() {
  const std::string twenty = "98765432109876543210";
  std::string x10;
  for (int b : {0x00, 0x01, 0x1F, 0x20})
    for (int c : {0x00, 0x1F, 0x21}) x10 += std::string("\x1b[M") + char(b) + char(c) + char(c);
  return {
      {"random_bytes_in_menu", random_bytes(64 * 1024, false), false},
      {"random_bytes_in_viewer", random_bytes(64 * 1024, false), true},
      {"sgr_20_digit_coordinates",
       "\x1b[<0;" + twenty + ";" + twenty + "M\x1b[<0;" + twenty + ";" + twenty + "m\x1b[<" +
           twenty + ";1;1M\x1b[<0;-5;-7M",
       false},
      {"sgr_20_digit_in_viewer", "\x1b[<0;" + twenty + ";" + twenty + "M\x1b[<0;79;" + twenty + "M",
       true},
      {"x10_bytes_below_32", x10, false},
      {"unfinished_sequences", "\x1b[\x1b[<0;10\x1bO\x1b[1;", false},
      {"10000_digit_parameter", "\x1b[" + std::string(10000, '7') + "A", false},
      {"paste_1_mb", random_bytes(1 << 20, true), false},
  };
}

class GarbageTyped : public testing::TestWithParam<GarbageCase> {};

TEST_P(GarbageTyped, IsSurvivedAndTheKeysStillWork) {
  const GarbageCase& c = GetParam();
  VtermSession s;
  s.start(quox2(kIssueDir));
  ASSERT_TRUE(s.wait_until([&] { return in_menu(s); }, 10000)) << s.screen_text();
  if (c.in_viewer) {
    ASSERT_TRUE(open_entry(s, 0));
  }

  auto sent = Clock::now();
  // Typed in pieces as a terminal would pass them on; the program must keep
  // reading all of it.
  for (size_t at = 0; at < c.bytes.size(); at += 4096) s.send(c.bytes.substr(at, 4096));
  s.settle();
  measured("read_ms", std::chrono::duration<double, std::milli>(Clock::now() - sent).count(),
           "ms to take all of it");
  ASSERT_TRUE(s.running()) << describe(s.exit_status().value_or(0));

  if (c.in_viewer) {
    ASSERT_TRUE(in_viewer(s)) << s.screen_text();
    std::string before = s.row_text(25);
    s.send("\x1b[6~");
    EXPECT_TRUE(s.wait_until([&] { return s.row_text(25) != before; })) << s.row_text(25);
    s.send("\x1b");
  }
  ASSERT_TRUE(s.wait_until([&] { return in_menu(s); })) << s.screen_text();
  int row = highlighted_row(s);
  ASSERT_NE(row, 0);
  s.send(row < 23 ? "\x1b[B" : "\x1b[A");
  EXPECT_TRUE(s.wait_until([&] { return highlighted_row(s) == (row < 23 ? row + 1 : row - 1); }))
      << "the keys no longer work; screen:\n"
      << s.screen_text();
  s.send("\x1bx");
  auto status = s.wait_exit();
  ASSERT_TRUE(status.has_value()) << "Alt-X no longer works";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe(*status);
  EXPECT_EQ(not_restored(s), "");
}

INSTANTIATE_TEST_SUITE_P(Input, GarbageTyped, testing::ValuesIn(garbage_cases()), CaseName());

// A lone Esc asks about leaving once its wait is over, and is no Alt- of a
// key typed later; Esc and a key together are Alt and that key.
TEST(LoneEsc, ActsAfterItsWaitAndStaysApartFromTheNextKey) {
  VtermSession s;
  s.start(quox2(kIssueDir));
  ASSERT_TRUE(s.wait_until([&] { return in_menu(s); }, 10000)) << s.screen_text();
  s.settle();
  auto sent = Clock::now();
  s.send("\x1b");
  ASSERT_TRUE(s.wait_for_text(kExitQuestion)) << s.screen_text();
  measured("esc_ms", std::chrono::duration<double, std::milli>(Clock::now() - sent).count(),
           "ms from a lone Esc to the question");
  s.send("x");  // after the wait: an answer (no), not Alt-X
  ASSERT_TRUE(s.wait_until([&] { return !s.screen_contains(kExitQuestion); }));
  s.settle();
  EXPECT_TRUE(s.running()) << "Esc and a later x were taken for Alt-X";
  EXPECT_TRUE(in_menu(s));
  s.send("\x1bx");  // together: Alt-X
  auto status = s.wait_exit();
  ASSERT_TRUE(status.has_value()) << "Esc x in one piece is not Alt-X";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe(*status);
  EXPECT_EQ(not_restored(s), "");
}

// ---------------------------------------------------------------------------
// Data file trouble: empty, no separators, only separators, no final line
// feed, NUL bytes, a 10 MB line, a directory named QUOX02.DAT, unreadable,
// deleted while the reader runs, not a regular file (a FIFO, a link to
// /dev/zero) at start or once the reader runs: the start-up message or a normal display
// (an empty article where nothing can be read); never a crash or a hang;
// the terminal never left changed.

// What a case must show, besides an article of that many lines.
const int kStartUpMessage = -1;
const int kLastLineKeptOrDropped = -2;  // "first", "second" and maybe "last"
const int kMessageOrEmpty = -3;         // the start-up message or an empty article

struct TroubleCase {
  const char* name;
  std::function<void(const TempDir&)> prepare;
  int entry;         // the article opened (0 based)
  int lines;         // the lines it must have, or one of the above
  const char* row9;  // its first row as shown, or nullptr when not checked
  bool delete_after_start = false;
  bool as_other_user = false;
  // Once the menu is up, QUOX02.DAT is made into this instead.
  std::function<void(const std::string& file)> replace_after_start = nullptr;
};

void write_data(const TempDir& dir, const std::string& text) {
  dir.write("QUOX02.DAT", text);
}

std::vector<TroubleCase> trouble_cases() {
  return {
      {"empty", [](const TempDir& d) { write_data(d, ""); }, 0, 0, nullptr},
      {"no_separators", [](const TempDir& d) { write_data(d, "one\ntwo\nthree\n"); }, 0, 0,
       nullptr},
      {"only_separators", [](const TempDir& d) { write_data(d, std::string(40, '\xED') + "\n"); },
       0, 0, nullptr},
      {"only_separator_lines",
       [](const TempDir& d) {
         std::string text;
         for (int i = 0; i < 30; i++) text += "\xED\n";
         write_data(d, text);
       },
       2, 0, nullptr},
      {"no_final_line_feed",
       [](const TempDir& d) {
         write_data(d, "issue\n\xED article 1\nfirst\nsecond\nlast, without a line feed");
       },
       0, kLastLineKeptOrDropped, "first"},
      {"nul_bytes",
       [](const TempDir& d) { write_data(d, issue({std::string("ab\0cd\n\0\0\0\nef\n", 13)})); }, 0,
       3, "ab"},
      {"ten_mb_line",
       [](const TempDir& d) {
         write_data(d, issue({std::string(10 << 20, 'x') + "\n", "second\n"}));
       },
       0, 450, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
      {"after_the_ten_mb_line",
       [](const TempDir& d) {
         write_data(d, issue({std::string(10 << 20, 'x') + "\n", "second\n"}));
       },
       1, 1, "second"},
      {"directory",
       [](const TempDir& d) { std::filesystem::create_directory(d.file("QUOX02.DAT")); }, 0,
       kStartUpMessage, nullptr},
      {"link_to_dev_zero",
       [](const TempDir& d) { std::filesystem::create_symlink("/dev/zero", d.file("QUOX02.DAT")); },
       0, kStartUpMessage, nullptr},
      {"fifo", [](const TempDir& d) { ASSERT_EQ(mkfifo(d.file("QUOX02.DAT").c_str(), 0600), 0); },
       0, kStartUpMessage, nullptr},
      {"link_to_a_regular_file",
       [](const TempDir& d) {
         d.write("issue.dat", issue({"linked\n", "second\n"}));
         std::filesystem::create_symlink("issue.dat", d.file("QUOX02.DAT"));
       },
       1, 1, "second"},
      {"made_a_link_to_dev_zero_while_running",
       [](const TempDir& d) { write_data(d, issue({"here\n"})); }, 0, 0, nullptr, false, false,
       [](const std::string& file) {
         std::filesystem::remove(file);
         std::filesystem::create_symlink("/dev/zero", file);
       }},
      {"made_a_fifo_while_running", [](const TempDir& d) { write_data(d, issue({"here\n"})); }, 0,
       0, nullptr, false, false,
       [](const std::string& file) {
         std::filesystem::remove(file);
         ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
       }},
      {"made_a_directory_while_running", [](const TempDir& d) { write_data(d, issue({"here\n"})); },
       0, 0, nullptr, false, false,
       [](const std::string& file) {
         std::filesystem::remove(file);
         std::filesystem::create_directory(file);
       }},
      {"unreadable",
       [](const TempDir& d) {
         write_data(d, issue({}));
         chmod(d.file("QUOX02.DAT").c_str(), 0);
       },
       0, kStartUpMessage, nullptr, false, true},
      {"read_error",
       [](const TempDir& d) {
         std::filesystem::create_symlink("/proc/self/mem", d.file("QUOX02.DAT"));
       },
       0, 0, nullptr},
      {"deleted_while_running", [](const TempDir& d) { write_data(d, issue({"here\n"})); }, 0, 0,
       nullptr, true},
  };
}

class DataFileTrouble : public testing::TestWithParam<TroubleCase> {};

TEST_P(DataFileTrouble, GivesTheStartUpMessageOrANormalDisplay) {
  const TroubleCase& c = GetParam();
  TempDir dir;
  c.prepare(dir);
  StartOptions o = quox2(dir.path());
  if (c.as_other_user && geteuid() == 0) {
    // Root reads any file: run as nobody, from a copy of the reader in the
    // test's own folder, since the build folder may be out of nobody's reach
    // (a clone in a 0700 home).
    for (auto up = std::filesystem::path(dir.path()).parent_path(); up != up.parent_path();
         up = up.parent_path()) {
      struct stat st {};
      if (stat(up.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) {
        GTEST_SKIP() << "user 65534 cannot enter " << up
                     << ", which holds the temporary folder (set TMPDIR elsewhere)";
      }
    }
    std::filesystem::copy_file(QUOX2_BINARY, dir.file("quox2"));
    chmod(dir.file("quox2").c_str(), 0755);
    chmod(dir.path().c_str(), 0755);
    o.argv = {dir.file("quox2")};
    o.uid = 65534;
  }
  VtermSession s;
  s.start(o);
  bool message = c.lines == kStartUpMessage;
  if (c.lines == kMessageOrEmpty) {
    s.wait_until([&] { return in_menu(s); }, 10000);
    message = !s.running();
  }
  if (message) {
    auto status = s.wait_exit(10000);
    ASSERT_TRUE(status.has_value()) << "still running; screen:\n" << s.screen_text();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) != 0) << describe(*status);
    EXPECT_EQ(s.log(), missing_file_output());
    EXPECT_EQ(not_restored(s), "");
    return;
  }
  ASSERT_TRUE(s.wait_until([&] { return in_menu(s); }, 10000)) << s.screen_text();
  if (c.delete_after_start) std::filesystem::remove(dir.file("QUOX02.DAT"));
  if (c.replace_after_start) c.replace_after_start(dir.file("QUOX02.DAT"));

  auto opened = Clock::now();
  ASSERT_TRUE(open_entry(s, c.entry));
  ASSERT_TRUE(s.wait_until([&] { return article_lines(s) >= 0; })) << s.row_text(25);
  measured("open_ms", std::chrono::duration<double, std::milli>(Clock::now() - opened).count(),
           "ms to open the article");
  s.settle();
  int want_lines = c.lines == kMessageOrEmpty ? 0 : c.lines;
  if (c.lines == kLastLineKeptOrDropped) {
    // The reader keeps or drops a last line without a line feed; either
    // way the rows shown agree with the count.
    int lines = article_lines(s);
    EXPECT_TRUE(lines == 2 || lines == 3) << s.row_text(25);
    EXPECT_EQ(s.row_text(8 + lines).substr(0, 4), lines == 3 ? "last" : "seco") << s.screen_text();
    EXPECT_EQ(s.row_text(9 + lines).substr(0, 77), std::string(77, ' ')) << s.screen_text();
    want_lines = lines;
  } else {
    EXPECT_EQ(article_lines(s), want_lines) << s.row_text(25);
  }
  if (c.row9 != nullptr) {
    EXPECT_EQ(s.row_text(9).substr(0, std::string(c.row9).size()), c.row9) << s.screen_text();
  }
  if (want_lines == 0) {
    for (int row = 9; row <= 23; row++) {
      std::string text = s.row_text(row, false).substr(0, 77);
      EXPECT_EQ(text.find_first_not_of(' '), std::string::npos) << "row " << row << ": " << text;
    }
  }
  s.send("\x1b");
  ASSERT_TRUE(s.wait_until([&] { return in_menu(s); })) << s.screen_text();
  s.send("\x1bx");
  auto status = s.wait_exit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe(*status);
  EXPECT_EQ(not_restored(s), "");
}

INSTANTIATE_TEST_SUITE_P(Input, DataFileTrouble, testing::ValuesIn(trouble_cases()), CaseName());

// ---------------------------------------------------------------------------
// Standard input or output not a terminal; TERM unset, dumb or unknown: the
// one-line error on standard error, a non-zero status, no escape sequence
// written.

struct NoTerminalCase {
  const char* name;
  const char* redirections;  // for sh, around the program
  std::optional<std::string> term;
};

class NoUsableTerminal : public testing::TestWithParam<NoTerminalCase> {};

TEST_P(NoUsableTerminal, SaysSoInOneLineAndFails) {
  const NoTerminalCase& c = GetParam();
  TempDir dir;
  dir.write("QUOX02.DAT", issue({}));
  StartOptions o;
  o.argv = {"/bin/sh", "-c", std::string("exec \"$0\" ") + c.redirections + " 2>err.txt",
            QUOX2_BINARY};
  o.cwd = dir.path();
  o.env["TERM"] = c.term;
  VtermSession s;
  s.start(o);
  auto status = s.wait_exit(10000);
  ASSERT_TRUE(status.has_value()) << "still running; screen:\n" << s.screen_text();
  EXPECT_FALSE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe(*status);

  std::string err = read_file(dir.file("err.txt"));
  EXPECT_FALSE(err.empty()) << "nothing on standard error";
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(err.back(), '\n') << err;
  EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
  std::string out = read_file(dir.file("out.txt"), true);  // none when not redirected
  EXPECT_EQ(s.log().find('\x1b'), std::string::npos) << "escape sequences on the terminal";
  EXPECT_EQ(out.find('\x1b'), std::string::npos) << "escape sequences on standard output";
  EXPECT_EQ(not_restored(s), "");
}

INSTANTIATE_TEST_SUITE_P(
    Input, NoUsableTerminal,
    testing::Values(NoTerminalCase{"stdin_not_a_terminal", "</dev/null", "xterm-256color"},
                    NoTerminalCase{"stdout_not_a_terminal", ">out.txt", "xterm-256color"},
                    NoTerminalCase{"neither_a_terminal", "</dev/null >out.txt", "xterm-256color"},
                    NoTerminalCase{"term_unset", "", std::nullopt},
                    NoTerminalCase{"term_empty", "", ""}, NoTerminalCase{"term_dumb", "", "dumb"},
                    NoTerminalCase{"term_unknown", "", "quox2-no-such-terminal"}),
    CaseName());

}  // namespace
}  // namespace e2e
