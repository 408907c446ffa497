// SPDX-License-Identifier: GPL-2.0-or-later
// quox2's screen under a changing or unusual terminal: resizes to smaller
// and larger sizes and back, a terminal that stops reading for 5 s, and the
// locales and terminal types it must stay legible on (a non-UTF-8 locale,
// the Linux console, tmux, screen, a vt100), also inside a real tmux.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/run_support.h"

namespace e2e {
namespace {

// The first cell where two snapshots differ, for failure messages.
std::string first_difference(const std::vector<std::string>& want,
                             const std::vector<std::string>& got) {
  for (size_t i = 0; i < want.size() && i < got.size(); i++)
    if (want[i] != got[i])
      return "at (" + std::to_string(i % 80 + 1) + "," + std::to_string(i / 80 + 1) + "): want " +
             want[i] + ", got " + got[i];
  return want.size() == got.size() ? "none" : "sizes differ";
}

// ---------------------------------------------------------------------------
// Resize 80x25 -> 40x10 -> 200x60 -> 80x25, in the menu and in the viewer:
// no crash, no cursor move outside the current size, the notice while too
// small, the screen centred while larger, the same screen as before at the
// end.

// Cursor addressing in the bytes (CUP, HVP, VPA, HPA, CHA, DECSTBM) that
// goes beyond cols x rows; empty when every move stays inside.
std::string moves_outside(const std::string& bytes, int cols, int rows) {
  std::string out;
  for (size_t i = 0; i + 1 < bytes.size(); i++) {
    if (bytes[i] != '\x1b' || bytes[i + 1] != '[') continue;
    size_t j = i + 2;
    std::vector<long> params(1, 0);
    bool given = false, is_private = j < bytes.size() && bytes[j] == '?';
    for (; j < bytes.size() && (unsigned char)bytes[j] >= 0x20 && (unsigned char)bytes[j] < 0x40;
         j++) {
      char c = bytes[j];
      if (c >= '0' && c <= '9') {
        params.back() = std::min(params.back() * 10 + (c - '0'), 1000000L);
        given = true;
      } else if (c == ';') {
        params.push_back(0);
      }
    }
    if (j >= bytes.size() || is_private) continue;
    char final = bytes[j];
    auto arg = [&](size_t k) { return k < params.size() && params[k] > 0 ? params[k] : 1L; };
    long row = 0, col = 0;
    if (final == 'H' || final == 'f') {
      row = arg(0);
      col = arg(1);
    } else if (final == 'd') {
      row = arg(0);
    } else if (final == 'G' || final == '`') {
      col = arg(0);
    } else if (final == 'r' && given) {
      row = arg(1);
    }
    if (row > rows || col > cols)
      out += "\\e[" + bytes.substr(i + 2, j - i - 1) + " at byte " + std::to_string(i) + "\n";
  }
  return out;
}

struct MovesCase {
  const char* name;
  const char* bytes;
  int cols, rows;
  bool outside;
};

class CursorMoves : public testing::TestWithParam<MovesCase> {};

// The check itself, so that a clean result means something.
TEST_P(CursorMoves, OutsideTheSizeAreFound) {
  const MovesCase& c = GetParam();
  EXPECT_EQ(moves_outside(c.bytes, c.cols, c.rows).empty(), !c.outside);
}

INSTANTIATE_TEST_SUITE_P(
    Check, CursorMoves,
    testing::Values(
        MovesCase{"inside", "\x1b[10;40Hx\x1b[H\x1b[5d\x1b[3G\x1b[1;10r", 40, 10, false},
        MovesCase{"row_below", "\x1b[11;1H", 40, 10, true},
        MovesCase{"column_beyond", "\x1b[1;41H", 40, 10, true},
        MovesCase{"vertical_absolute", "\x1b[25d", 40, 10, true},
        MovesCase{"horizontal_absolute", "\x1b[80G", 40, 10, true},
        MovesCase{"scrolling_region", "\x1b[1;25r", 40, 10, true},
        MovesCase{"private_modes_are_no_moves", "\x1b[?1049h\x1b[?1006h", 40, 10, false},
        MovesCase{"colours_are_no_moves", "\x1b[38;5;231m", 40, 10, false}),
    CaseName());

struct ResizeCase {
  const char* name;
  bool viewer;
};

class ResizeRound : public testing::TestWithParam<ResizeCase> {};

TEST_P(ResizeRound, SmallLargeAndBackAgain) {
  VtermSession s;
  s.start(quox2(kIssueDir));
  ASSERT_TRUE(s.wait_until([&] { return in_menu(s); }, 10000)) << s.screen_text();
  if (GetParam().viewer) {
    s.send("\r");
    ASSERT_TRUE(s.wait_until([&] { return in_viewer(s); })) << s.screen_text();
    s.send("\x1b[B");  // one line down, so that a redraw must keep the scroll
    ASSERT_TRUE(s.wait_until([&] { return status_has(s, "line  16"); })) << s.row_text(25);
  }
  s.settle();
  std::vector<std::string> before = screen_cells(s);

  const struct { int cols, rows; } steps[] = {{40, 10}, {200, 60}, {80, 25}};
  for (const auto& step : steps) {
    SCOPED_TRACE(std::to_string(step.cols) + "x" + std::to_string(step.rows));
    size_t at = s.log().size();
    s.resize(step.cols, step.rows);
    int col0 = (step.cols - 80) / 2, row0 = (step.rows - 25) / 2;
    bool small = step.cols < 80 || step.rows < 25;
    auto notice_shown = [&] {
      std::string all;
      for (int row = 1; row <= s.rows(); row++) all += s.row_text(row, false);
      return all.find("80") != std::string::npos && all.find("25") != std::string::npos;
    };
    bool drawn = s.wait_until(
        [&] { return small ? notice_shown() : screen_cells(s, col0, row0) == before; });
    s.settle();
    ASSERT_TRUE(s.running()) << describe(s.exit_status().value_or(0));
    EXPECT_EQ(moves_outside(s.log().substr(at), step.cols, step.rows), "");
    Pos cursor = s.cursor();
    EXPECT_TRUE(cursor.col <= step.cols && cursor.row <= step.rows);
    if (small) {
      EXPECT_TRUE(drawn) << "no notice naming 80 x 25; screen:\n" << s.screen_text();
      EXPECT_FALSE(in_menu(s) || in_viewer(s));
      continue;
    }
    EXPECT_TRUE(drawn) << first_difference(before, screen_cells(s, col0, row0)) << "\nscreen:\n"
                       << s.screen_text();
    for (int row = 1; row <= step.rows; row++)
      for (int col = 1; col <= step.cols; col++) {
        bool inside = col > col0 && col <= col0 + 80 && row > row0 && row <= row0 + 25;
        if (!inside) {
          EXPECT_EQ(s.cell(col, row).ch, " ") << "outside the screen at " << col << "," << row;
        }
      }
  }

  // Still answering, and leaving as usual.
  if (GetParam().viewer) {
    s.send("\x1b[B");
    EXPECT_TRUE(s.wait_until([&] { return status_has(s, "line  17"); })) << s.row_text(25);
    s.send("\x1b");
    ASSERT_TRUE(s.wait_until([&] { return in_menu(s); }));
  }
  s.send("\x1bx");
  auto status = s.wait_exit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << describe(*status);
  EXPECT_EQ(not_restored(s), "");
}

INSTANTIATE_TEST_SUITE_P(Screen, ResizeRound,
                         testing::Values(ResizeCase{"in_menu", false},
                                         ResizeCase{"in_viewer", true}),
                         CaseName());

// ---------------------------------------------------------------------------
// The terminal stops reading for 5 s (output blocked): no CPU spinning; the
// right screen once it reads again, also when the terminal's file was left
// non-blocking, so that writes fail with EAGAIN instead of waiting.

struct BlockedCase {
  const char* name;
  bool nonblocking;
};

class OutputBlocked : public testing::TestWithParam<BlockedCase> {};

TEST_P(OutputBlocked, FiveSecondsWithoutReadingCostsNoCpuAndEndsOnTheRightScreen) {
  TempDir dir;
  dir.write("QUOX02.DAT", dense_issue());
  std::string keys;
  for (int i = 0; i < 25; i++) keys += "\x1b[6~";  // PgDn
  for (int i = 0; i < 10; i++) keys += "\x1b[5~";  // PgUp
  for (int i = 0; i < 20; i++) keys += "\x1b[B";   // Down

  auto open_article = [&](VtermSession& s) {
    StartOptions o = quox2(dir.path());
    o.nonblocking = GetParam().nonblocking;
    s.start(o);
    ASSERT_TRUE(s.wait_until([&] { return in_menu(s); }, 10000)) << s.screen_text();
    s.send("\r");
    ASSERT_TRUE(s.wait_until([&] { return in_viewer(s); })) << s.screen_text();
    s.settle();
  };

  // What the keys give on a terminal that keeps reading.
  VtermSession reference;
  open_article(reference);
  size_t reference_at = reference.log().size();
  reference.send(keys);
  reference.settle();
  size_t written = reference.log().size() - reference_at;
  std::vector<std::string> want = screen_cells(reference);
  ASSERT_TRUE(in_viewer(reference));

  VtermSession s;
  open_article(s);
  double cpu_before = cpu_ms(s);
  s.send_unread(keys);
  s.stall(5000);
  double cpu = cpu_ms(s) - cpu_before;
  size_t held = s.unread_output();
  measured("stall_cpu_ms", cpu, "ms of CPU during the 5 s stall");
  measured("held_bytes", double(held), "bytes waiting in the terminal");
  measured("written_bytes", double(written), "bytes the keys give");
  ASSERT_GT(written, held) << "the keys' output fits the terminal's buffer: nothing blocked";
  EXPECT_LT(cpu, 250) << "it spins while its output is blocked";
  ASSERT_TRUE(s.running());

  s.settle();
  EXPECT_TRUE(s.wait_until([&] { return screen_cells(s) == want; }))
      << first_difference(want, screen_cells(s)) << "\nscreen:\n"
      << s.screen_text();
  s.send("\x1b");
  ASSERT_TRUE(s.wait_until([&] { return in_menu(s); }));
  s.send("\x1bx");
  ASSERT_TRUE(s.wait_exit().has_value());
  EXPECT_EQ(not_restored(s), "");
}

INSTANTIATE_TEST_SUITE_P(Output, OutputBlocked,
                         testing::Values(BlockedCase{"blocking", false},
                                         BlockedCase{"left_non_blocking", true}),
                         CaseName());

// ---------------------------------------------------------------------------
// LANG=C (not UTF-8), TERM=linux, TERM=tmux-256color, TERM=screen,
// TERM=vt100: a legible screen. In a non-UTF-8 locale no byte above 0x7F is
// written and the frames use the line-drawing set; with 8 colours bright is
// bold; without colours the adapter line says so.

// The same walk through every screen, with a picture of each.
struct Walk {
  std::map<std::string, std::vector<Cell>> shots;
  std::string log;
  std::optional<int> status;
  std::string failure;  // where the walk could not go on
};

std::vector<Cell> cells(const VtermSession& s) {
  std::vector<Cell> out;
  for (int row = 1; row <= 25; row++)
    for (int col = 1; col <= 80; col++) out.push_back(s.cell(col, row));
  return out;
}

// Inside tmux the pane goes when quox2 ends: no closing screen, no status.
Walk walk(VtermSession& s, bool to_the_end = true) {
  Walk w;
  // Types the keys, waits for the screen they lead to and takes its picture.
  auto step = [&](const std::string& keys, const std::function<bool()>& there,
                  const std::string& name) {
    if (!w.failure.empty()) return;
    if (!keys.empty()) s.send(keys);
    if (!s.wait_until(there, 10000)) {
      w.failure = "no " + name + "; screen:\n" + s.screen_text();
      return;
    }
    s.settle();
    if (name != "-") w.shots[name] = cells(s);
  };
  auto menu = [&] { return in_menu(s); };
  auto viewer = [&] { return in_viewer(s); };
  step("", menu, "menu_ascii");
  step("\r", viewer, "viewer_ascii");
  // A line step: the window scrolls and the row it brings in is erased.
  step(
      "\x1b[B", [&] { return status_has(s, "line  16"); }, "viewer_ascii_line_step");
  step("\x1b", menu, "menu_again");
  step(
      "\t", [&] { return s.row_text(25).empty(); }, "-");  // the reveal begins
  step("", menu, "menu_ansi");
  step("\x1b[B\x1b[B\r", viewer, "viewer_ansi");
  step(
      "\x1b[6~", [&] { return status_has(s, "line  16"); }, "viewer_ansi_scrolled");
  step(
      "\x1b[B", [&] { return status_has(s, "line  17"); }, "viewer_ansi_line_step");
  step("\x1b", menu, "menu_ansi_again");
  step(
      "\x1b", [&] { return s.screen_contains("[Y/n]"); }, "exit_prompt");
  if (w.failure.empty()) {
    s.send("y");
    w.status = s.wait_exit(10000);
    if (w.status && to_the_end) w.shots["closing"] = cells(s);
  }
  w.log = s.log();
  return w;
}

const Walk& reference_walk() {
  static const Walk w = [] {
    VtermSession s;
    s.start(quox2(kIssueDir));
    return walk(s);
  }();
  return w;
}

// PC colour numbers as they show: the VGA palette, and its order in ANSI.
const int kVga[16][3] = {{0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
                         {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
                         {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
                         {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};
const int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The PC colour a cell of the reference run shows, by its nearest VGA colour
// (or its ANSI number when it is one of the 16).
int pc_colour(const Color& c) {
  if (c.kind == Color::Kind::Indexed && c.index < 16) {
    for (int pc = 0; pc < 16; pc++)
      if (kAnsiOfPc[pc & 7] + (pc & 8) == c.index) return pc;
  }
  int best = 0;
  long best_distance = -1;
  for (int pc = 0; pc < 16; pc++) {
    long dr = c.r - kVga[pc][0], dg = c.g - kVga[pc][1], db = c.b - kVga[pc][2];
    long distance = dr * dr + dg * dg + db * db;
    if (best_distance < 0 || distance < best_distance) {
      best = pc;
      best_distance = distance;
    }
  }
  return best;
}

bool is_box_drawing(const std::string& ch) {
  // U+2500 to U+257F: E2 94 80 to E2 95 BF in UTF-8.
  return ch.size() == 3 && (unsigned char)ch[0] == 0xE2 &&
         ((unsigned char)ch[1] == 0x94 || (unsigned char)ch[1] == 0x95);
}

enum class Depth { kSame, kEight, kNone };

// How one cell of the variant differs from the reference's; empty when it
// is an acceptable rendering of it.
std::string cell_problem(const Cell& want, const Cell& got, bool utf8, Depth depth) {
  std::string problem;
  bool ascii = want.ch.size() == 1;
  if (utf8 || ascii) {
    if (got.ch != want.ch) problem += "character " + got.ch + " for " + want.ch + "; ";
  } else if (is_box_drawing(want.ch)) {
    if (!is_box_drawing(got.ch)) problem += "frame " + want.ch + " shown as " + got.ch + "; ";
  } else if (got.ch == " " || got.ch.empty()) {
    problem += want.ch + " shown blank; ";
  }
  // Plain output (the closing screen) keeps the terminal's own colours.
  if (want.fg.kind == Color::Kind::Default || want.bg.kind == Color::Kind::Default) {
    if (to_string(got.fg) != to_string(want.fg) || to_string(got.bg) != to_string(want.bg))
      problem += "colours " + to_string(got.fg) + " on " + to_string(got.bg) + " for " +
                 to_string(want.fg) + " on " + to_string(want.bg) + "; ";
    return problem;
  }
  int fg = pc_colour(want.fg), bg = pc_colour(want.bg);
  bool blank = want.ch == " ";
  switch (depth) {
    case Depth::kSame:
      if (to_string(got.fg) != to_string(want.fg) && !blank)
        problem += "fg " + to_string(got.fg) + " for " + to_string(want.fg) + "; ";
      if (to_string(got.bg) != to_string(want.bg))
        problem += "bg " + to_string(got.bg) + " for " + to_string(want.bg) + "; ";
      break;
    case Depth::kEight:
      if (!blank && got.fg.ansi != kAnsiOfPc[fg & 7])
        problem += "fg " + to_string(got.fg) + " for PC " + std::to_string(fg) + "; ";
      if (!blank && got.bold != (fg >= 8))
        problem +=
            std::string(got.bold ? "bold" : "not bold") + " for PC " + std::to_string(fg) + "; ";
      if (got.bg.ansi != kAnsiOfPc[bg & 7])
        problem += "bg " + to_string(got.bg) + " for PC " + std::to_string(bg) + "; ";
      break;
    case Depth::kNone:
      if (!blank && got.bold != (fg >= 8))
        problem +=
            std::string(got.bold ? "bold" : "not bold") + " for PC " + std::to_string(fg) + "; ";
      if (got.reverse != (bg != 0))
        problem += std::string(got.reverse ? "reverse" : "not reverse") + " on PC " +
                   std::to_string(bg) + "; ";
      break;
  }
  return problem;
}

struct LegibleCase {
  const char* name;
  const char* term;
  const char* locale;
  Depth depth;
  bool in_tmux;  // run in a tmux pane whose TERM is `term`
};

class Legible : public testing::TestWithParam<LegibleCase> {};

// tmux in the pseudo-terminal, quox2 alone in its pane.
StartOptions in_tmux(const std::string& socket, const std::string& conf, const char* term,
                     const char* locale) {
  std::ofstream(conf) << "set -g status off\nset -g escape-time 10\n"
                      << "set -g default-terminal " << term << "\n";
  return in_tmux(socket, conf,
                 "cd " + shell_quoted(kIssueDir) + " && exec env LANG=" + locale +
                     " LC_ALL=" + locale + " " + shell_quoted(QUOX2_BINARY));
}

TEST_P(Legible, EveryScreenReadsAsOnAFullTerminal) {
  const LegibleCase& c = GetParam();
  const Walk& want = reference_walk();
  ASSERT_EQ(want.failure, "");
  bool utf8 = std::string(c.locale).find("UTF-8") != std::string::npos;

  VtermSession s;
  std::string socket = "quox2-legible-" + std::to_string(getpid());
  std::string conf = "/tmp/" + socket + ".conf";
  if (c.in_tmux) {
    if (access("/usr/bin/tmux", X_OK) != 0) GTEST_SKIP() << "tmux is not installed";
    s.start(in_tmux(socket, conf, c.term, c.locale));
  } else {
    StartOptions o = quox2(kIssueDir);
    o.env["TERM"] = c.term;
    o.env["LANG"] = c.locale;
    o.env["LC_ALL"] = c.locale;
    s.start(o);
  }
  Walk got = walk(s, !c.in_tmux);
  if (c.in_tmux) {
    std::system(("tmux -L " + shell_quoted(socket) + " kill-server 2>/dev/null").c_str());
    std::remove(conf.c_str());
  }
  ASSERT_EQ(got.failure, "");

  for (const auto& [name, want_cells] : want.shots) {
    if (c.in_tmux && name == "closing") continue;
    auto it = got.shots.find(name);
    if (it == got.shots.end()) {
      ADD_FAILURE() << "no picture of " << name;
      continue;
    }
    int problems = 0;
    for (size_t i = 0; i < want_cells.size(); i++) {
      int col = int(i % 80) + 1, row = int(i / 80) + 1;
      if (row == 25 && col >= 24 && col <= 26) continue;  // the mouse answer, "yes" or "no "
      std::string p = cell_problem(want_cells[i], it->second[i], utf8, c.depth);
      if (!p.empty() && ++problems <= 5)
        ADD_FAILURE() << name << " (" << col << "," << row << "): " << p;
    }
    EXPECT_EQ(problems, 0) << name << ": cells not legible as on the reference terminal";
  }
  if (!c.in_tmux) {
    if (!utf8) {
      size_t high = 0;
      for (char b : got.log) high += (unsigned char)b >= 0x80;
      EXPECT_EQ(high, 0u) << "bytes above 0x7F in a non-UTF-8 locale";
    }
    EXPECT_EQ(got.log.find("$<"), std::string::npos) << "terminfo padding written as text";
    const char* adapter = c.depth == Depth::kNone ? "hercules monochrome graphic card detected."
                                                  : "vga graphic card detected.";
    EXPECT_NE(strip_escapes(got.log).find(adapter), std::string::npos)
        << "the adapter line does not name the terminal's colours";
  }
  ASSERT_TRUE(got.status.has_value()) << "still running after the exit prompt's y";
  if (!c.in_tmux) {
    EXPECT_TRUE(WIFEXITED(*got.status) && WEXITSTATUS(*got.status) == 0) << describe(*got.status);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Screen, Legible,
    testing::Values(
        LegibleCase{"lang_c", "xterm-256color", "C", Depth::kSame, false},
        LegibleCase{"term_linux", "linux", "C.UTF-8", Depth::kEight, false},
        LegibleCase{"term_linux_lang_c", "linux", "C", Depth::kEight, false},
        LegibleCase{"term_tmux_256color", "tmux-256color", "C.UTF-8", Depth::kSame, false},
        LegibleCase{"term_screen", "screen", "C.UTF-8", Depth::kEight, false},
        LegibleCase{"term_vt100", "vt100", "C.UTF-8", Depth::kNone, false},
        LegibleCase{"term_vt100_lang_c", "vt100", "C", Depth::kNone, false},
        LegibleCase{"inside_tmux_256color", "tmux-256color", "C.UTF-8", Depth::kSame, true},
        LegibleCase{"inside_tmux_screen", "screen", "C.UTF-8", Depth::kEight, true}),
    CaseName());

}  // namespace
}  // namespace e2e
