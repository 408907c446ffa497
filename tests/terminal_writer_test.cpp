// SPDX-License-Identifier: GPL-2.0-or-later
// The screen writer's frames fed to a real terminal emulator (libvterm):
// after every frame the emulator shows the console model exactly, on a
// 256-colour, an 8-colour and a colourless terminal, in UTF-8 and ASCII, in
// a terminal of the screen's size and in a larger one, and tmux; a line step
// of the viewer scrolls instead of repainting; an unchanged screen writes
// nothing; each way the writer saves bytes is taken where it can be.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <regex>
#include <string>

#include "platform/console/console.h"
#include "platform/console/console_model.h"
#include "platform/console/glyphs.h"
#include "platform/terminal/terminfo/terminfo.h"
#include "platform/terminal/writer/writer.h"
#include "screens/images.h"
#include "testing/emulator.h"
#include "testing/pending_wrap.h"
#include "testing/vga.h"

namespace {

struct Terminal {
  const char* name;
  const char* term;
  bool utf8;
  int rows, cols;
};

void PrintTo(const Terminal& t, std::ostream* out) {
  *out << t.term << (t.utf8 ? " in UTF-8, " : " in ASCII, ") << t.cols << " x " << t.rows;
}

const Terminal kTerminals[] = {
    {"xterm_256color", "xterm-256color", true, 25, 80},
    {"xterm_256color_larger", "xterm-256color", true, 31, 97},
    {"xterm_8_colours", "xterm", true, 25, 80},
    {"xterm_ascii", "xterm-256color", false, 25, 80},
    {"vt100_no_colour", "vt100", false, 26, 81},
    {"tmux_256color", "tmux-256color", true, 25, 80},
};

// What the emulator shows; the colours it should show for the PC's.
using ShownScreen = testkit::Emulator;
using testkit::kAnsiOfPc;
using testkit::palette_index;
using testkit::vga_fixed_colour;

class Writer : public ::testing::TestWithParam<Terminal> {
 protected:
  void SetUp() override {
    const Terminal& t = GetParam();
    null_ = std::fopen("/dev/null", "w");
    ASSERT_TRUE(terminfo_load(t.term, fileno(null_))) << t.term;
    caps_ = caps_from_terminfo(t.utf8, t.rows, t.cols, true);
    writer_reset(writer_, caps_);
    shown_ = std::make_unique<ShownScreen>(t.rows, t.cols, t.utf8);
    shown_->feed(terminal_string("enacs"));
    wrap_watch_ = std::make_unique<testkit::PendingWrapWatch>(t.cols);
    console_reset();
  }
  void TearDown() override {
    terminfo_free();
    if (null_ != nullptr) std::fclose(null_);
  }

  // Every frame also keeps the last column's rule (pending_wrap.h): the
  // emulator alone would not tell, as it takes a step from there as xterm
  // does, and kitty does not.
  std::string frame() {
    std::string bytes = writer_frame(writer_, console, true);
    shown_->feed(bytes);
    EXPECT_EQ(wrap_watch_->feed(bytes), "") << testing::PrintToString(bytes);
    return bytes;
  }

  // Every cell of the terminal as the model has it; outside the screen,
  // blank in the terminal's default colours.
  void expect_shows_model(const std::string& when) {
    const Terminal& t = GetParam();
    int top = (t.rows - SCREEN_ROWS) / 2, left = (t.cols - SCREEN_COLS) / 2;
    int wrong = 0;
    for (int row = 0; row < t.rows && wrong < 5; row++)
      for (int col = 0; col < t.cols && wrong < 5; col++) {
        testkit::Cell s = shown_->cell(col + 1, row + 1);
        int y = row - top, x = col - left;
        std::string where =
            when + " at terminal (" + std::to_string(col + 1) + "," + std::to_string(row + 1) + ")";
        if (y < 0 || y >= SCREEN_ROWS || x < 0 || x >= SCREEN_COLS) {
          bool blank = s.glyph == U' ' && palette_index(s.fg) == -1 && palette_index(s.bg) == -1 &&
                       !s.reverse;
          EXPECT_TRUE(blank) << where << ": outside the screen, U+" << std::hex << int(s.glyph)
                             << std::dec << " fg " << palette_index(s.fg) << " bg "
                             << palette_index(s.bg) << " reverse " << s.reverse;
          wrong += !blank;
          continue;
        }
        wrong += !cell_matches(x, y, s, where);
      }
    if (console.cursor_type != _NOCURSOR) {
      EXPECT_TRUE(shown_->cursor_visible()) << when;
      EXPECT_EQ(shown_->cursor().col, left + console.cursor_x) << when;
      EXPECT_EQ(shown_->cursor().row, top + console.cursor_y) << when;
    } else if (!caps_.civis.empty()) {
      EXPECT_FALSE(shown_->cursor_visible()) << when;
    }
  }

  bool cell_matches(int x, int y, const testkit::Cell& s, const std::string& where) {
    const unsigned char* c = &console.cells[cell_offset(x + 1, y + 1)];
    int fg = c[1] & 0x0F, bg = (c[1] >> 4) & 0x07;
    int want_fg = -1, want_bg = -1;
    bool want_bold = false, want_reverse = false;
    if (caps_.colours >= 256) {
      want_fg = vga_fixed_colour(fg);
      want_bg = vga_fixed_colour(bg);
    } else if (caps_.colours >= 8) {
      want_fg = kAnsiOfPc[fg & 7];
      want_bg = kAnsiOfPc[bg];
      want_bold = fg & 8;
    } else {
      want_bold = fg & 8;
      want_reverse = bg != 0;
    }
    bool glyph_ok = caps_.utf8 ? s.glyph == cp437_unicode[c[0]]
                               : (s.glyph == U' ') == (c[0] == 0x00 || c[0] == ' ' || c[0] == 0xFF);
    // A blank shows no foreground: only its background (the foreground,
    // where it is reversed) must be right.
    bool blank = s.glyph == U' ' && !want_reverse;
    bool ok = glyph_ok && s.width == 1 && (blank || palette_index(s.fg) == want_fg) &&
              palette_index(s.bg) == want_bg && (blank || s.bold == want_bold) &&
              s.reverse == want_reverse;
    EXPECT_TRUE(ok) << where << ": byte " << int(c[0]) << " attribute " << int(c[1]) << "; shown U+"
                    << std::hex << int(s.glyph) << std::dec << " fg " << palette_index(s.fg)
                    << " bg " << palette_index(s.bg) << " bold " << s.bold << " reverse "
                    << s.reverse;
    return ok;
  }

  FILE* null_ = nullptr;
  TerminalCaps caps_;
  std::unique_ptr<WriterState, void (*)(WriterState*)> owned_writer_{writer_new(), writer_free};
  WriterState& writer_ = *owned_writer_;
  std::unique_ptr<ShownScreen> shown_;
  std::unique_ptr<testkit::PendingWrapWatch> wrap_watch_;
};

// The viewer's layout: a text window of rows 9-23 and columns 1-77, beside
// it a frame and a vertical label in columns 78-80.
void draw_viewer_like_screen() {
  unsigned char cells[SCREEN_COLS * SCREEN_ROWS * 2];
  for (int y = 0; y < SCREEN_ROWS; y++)
    for (int x = 0; x < SCREEN_COLS; x++) {
      unsigned char* c = &cells[cell_offset(x + 1, y + 1)];
      c[0] = ' ';
      c[1] = 0x07;
      if (y >= 8 && y <= 22 && x < 77 && x < 10 + 3 * y) c[0] = 'a' + (x + y) % 26, c[1] = 0x0F;
      if (y >= 8 && y <= 22 && (x == 77 || x == 79)) c[0] = 0xB3;
      if (y >= 8 && y <= 22 && x == 78) c[0] = 'A' + y, c[1] = 0x0F;
      if (y == 24) c[0] = '0' + x % 10, c[1] = 0x70;
    }
  puttext(1, 1, 80, 25, cells);
}

// A line step as the viewer makes it, the cursor left in the window's
// bottom row.
void viewer_like_step() {
  window(1, 9, 77, 23);
  gotoxy(1, 1);
  delline();
  gotoxy(1, 15);
  cprintf("a new line");
  window(1, 1, 80, 25);
  gotoxy(1, 23);
}

TEST_P(Writer, ShowsEveryChangeExactly) {
  std::mt19937 random(20261222);
  auto pick = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  frame();
  expect_shows_model("first frame");
  for (int step = 0; step < 300 && !HasFailure(); step++) {
    std::string what;
    switch (pick(0, 4)) {
      case 0: {  // any bytes in any attributes, over a block
        int left = pick(1, 80), top = pick(1, 25);
        int right = pick(left, 80), bottom = pick(top, 25);
        unsigned char block[SCREEN_COLS * SCREEN_ROWS * 2];
        for (int i = 0; i < 2 * (right - left + 1) * (bottom - top + 1); i++)
          block[i] = (unsigned char)pick(0, 255);
        puttext(left, top, right, bottom, block);
        what = "puttext";
        break;
      }
      case 1:
      case 2: {  // rows moved inside a window, as the viewer moves lines
        int left = pick(1, 80), top = pick(1, 25);
        window(left, top, pick(left, 80), pick(top, 25));
        int count = pick(1, 3);
        for (int i = 0; i < count; i++) {
          gotoxy(1, pick(1, 25));
          if (pick(0, 1)) {
            insline();
          } else {
            delline();
          }
        }
        window(1, 1, 80, 25);
        what = "lines moved";
        break;
      }
      case 3: {  // text in a colour
        textcolor(pick(0, 15));
        textbackground(pick(0, 7));
        gotoxy(pick(1, 80), pick(1, 25));
        cprintf("%s", std::string(std::size_t(pick(1, 30)), char(pick('!', '~'))).c_str());
        what = "cprintf";
        break;
      }
      default:
        _setcursortype(pick(0, 2));
        gotoxy(pick(1, 80), pick(1, 25));
        what = "cursor";
        break;
    }
    frame();
    expect_shows_model("step " + std::to_string(step) + " (" + what + ")");
  }
}

// The scrolling region stays set between line steps: whatever is drawn in
// between, inside the region, on its margins, below and above it (the last
// column of its bottom row above all, where a wrap would scroll it), the
// terminal shows every cell exactly; leaving gives the whole screen back.
TEST_P(Writer, AKeptScrollingRegionNeverMovesWhatItShouldNot) {
  std::mt19937 random(20261223);
  auto pick = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  draw_viewer_like_screen();
  frame();
  for (int step = 0; step < 200 && !HasFailure(); step++) {
    window(1, 9, 77, 23);
    gotoxy(1, pick(0, 1) ? 1 : 15);
    if (pick(0, 3) == 0) {
      insline();
    } else {
      delline();
    }
    window(1, 1, 80, 25);
    for (int i = pick(0, 3); i > 0; i--) {
      int row = pick(0, 2) == 0 ? pick(22, 25) : pick(1, 25);
      int col = pick(0, 1) ? 80 : pick(1, 80);
      textcolor(pick(0, 15));
      gotoxy(col, row);
      cprintf("%c", char(pick('!', '~')));
    }
    _setcursortype(pick(0, 3) == 0 ? _NORMALCURSOR : _NOCURSOR);
    gotoxy(pick(1, 80), pick(1, 25));
    frame();
    expect_shows_model("step " + std::to_string(step));
  }
  std::string bytes = writer_leave(writer_);
  shown_->feed(bytes + "\x1b[H\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\nX");
  if (!caps_.csr.empty()) {
    // Line feeds from the top reach the last row and scroll the whole screen.
    EXPECT_EQ(shown_->cell(1, GetParam().rows).glyph, U'X') << "the region is still set";
  }
  // And a line longer than the screen wraps again.
  shown_->feed("\x1b[H" + std::string(std::size_t(GetParam().cols), '-') + "Y");
  if (caps_.am) {
    EXPECT_EQ(shown_->cell(1, 2).glyph, U'Y') << "the line wrap is still off";
  }
}

// On a terminal with left and right margins, a line step moves the text
// window alone: the frame beside it needs no repair. The margins are set
// once and kept between steps, as the region is; a scroll of the whole
// width in between gives the width back first. Whatever is drawn meanwhile
// (at the right margin, across it, beside it), every cell is right; leaving
// turns the margins' mode off.
TEST_P(Writer, WithMarginsALineStepMovesTheWindowAlone) {
  if (caps_.csr.empty() || caps_.ind.empty()) GTEST_SKIP() << "no scrolling region";
  caps_.margins = true;
  writer_reset(writer_, caps_);
  std::mt19937 random(20261224);
  auto pick = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  _setcursortype(_NOCURSOR);
  draw_viewer_like_screen();
  frame();
  int left = (GetParam().cols - SCREEN_COLS) / 2 + 1;
  std::string margins = "\x1b[" + std::to_string(left) + ";" + std::to_string(left + 76) + "s";
  std::size_t most = 0;
  int margins_set = 0, margins_wanted = 0;
  bool narrowed = false;
  for (int step = 0; step < 150 && !HasFailure(); step++) {
    bool whole_width = pick(0, 7) == 0;
    window(1, 9, whole_width ? 80 : 77, 23);
    bool down = pick(0, 2) != 0;
    gotoxy(1, 1);
    if (down) {
      delline();
      gotoxy(1, 15);
    } else {
      insline();
    }
    cprintf("line %d", step);
    window(1, 1, 80, 25);
    bool beside = pick(0, 1) == 0;
    if (beside) {  // something beside the window, at its margin, across it
      int row = pick(1, 25);
      for (int col : {pick(1, 3) == 1 ? pick(1, 80) : pick(70, 77), pick(77, 80)}) {
        gotoxy(col, row);
        textcolor(pick(0, 2) ? 15 : pick(0, 15));
        if (pick(0, 1)) textbackground(pick(0, 7));
        cprintf("%.*s", pick(1, 3), pick(0, 1) ? "!#%" : "   ");
      }
      textbackground(BLACK);
    }
    margins_wanted += !whole_width && !narrowed;
    narrowed = !whole_width;
    std::string bytes = frame();
    expect_shows_model("step " + std::to_string(step));
    margins_set += bytes.find(margins) != std::string::npos;
    EXPECT_EQ(writer_region(writer_).left, whole_width ? -1 : left - 1) << "step " << step;
    if (!whole_width && !beside) most = std::max(most, bytes.size());
  }
  EXPECT_EQ(margins_set, margins_wanted) << "the margins are set again only where they went";
  EXPECT_LT(most, 120u) << "a line step between margins costs this much";
  std::string bytes = writer_leave(writer_);
  EXPECT_NE(bytes.find("\x1b[?69l"), std::string::npos);
}

// Also when only the foreground of blanks changed, which no one sees: and
// then the writer knows at once that the terminal is current, instead of
// looking at the same cells again on every call.
TEST_P(Writer, AnUnchangedScreenWritesNothing) {
  draw_viewer_like_screen();
  frame();
  EXPECT_EQ(writer_frame(writer_, console, true), "");
  EXPECT_TRUE(writer_is_current(writer_, console));
  if (caps_.colours == 0) return;  // a blank's foreground shows there when reversed
  window(1, 1, 80, 8);
  textcolor(LIGHTRED);
  textbackground(BLACK);
  clrscr();  // blanks as before, in another foreground
  window(1, 1, 80, 25);
  EXPECT_FALSE(writer_is_current(writer_, console));
  EXPECT_EQ(writer_frame(writer_, console, true), "");
  EXPECT_TRUE(writer_is_current(writer_, console));
  expect_shows_model("blanks in another foreground");
}

TEST_P(Writer, ALineStepScrollsTheWindow) {
  _setcursortype(_NOCURSOR);
  draw_viewer_like_screen();
  frame();
  for (int up = 0; up < 2; up++) {
    // As the viewer moves: a line out at the window's top, a new one in
    // at its bottom; or a line in at the top.
    window(1, 9, 77, 23);
    gotoxy(1, 1);
    if (up) {
      delline();
      gotoxy(1, 15);
    } else {
      insline();
    }
    cprintf("a new line of text, in the window's colour");
    window(1, 1, 80, 25);
    std::string bytes = frame();
    expect_shows_model(up ? "after a step down" : "after a step up");
    if (caps_.csr.empty()) continue;
    // The text window's rows, as the scrolling region: set in this frame,
    // or kept from the last step.
    int top = (GetParam().rows - SCREEN_ROWS) / 2 + 8;
    bool region_set = std::regex_search(bytes, std::regex("\x1b\\[[0-9]+;[0-9]+r"));
    EXPECT_TRUE(region_set || (up == 1 && writer_region(writer_).top == top))
        << "no scrolling region in " << bytes.size() << " bytes";
    EXPECT_EQ(writer_region(writer_).top, top);
    EXPECT_EQ(writer_region(writer_).bottom, top + 14);
    // Repainting the window would take over 1,100 bytes.
    EXPECT_LT(bytes.size(), 300u);
    // The row scrolled in is erased in the window's colour where the
    // terminal erases in the current background: its blanks are not written.
    if (caps_.colours >= 8) {
      EXPECT_EQ(bytes.find("     "), std::string::npos) << "the new row's blanks written";
    }
    if (caps_.bce && caps_.cols == SCREEN_COLS) {
      EXPECT_FALSE(std::regex_search(bytes, std::regex("\x1b\\[[0-9]+X")))
          << "the new row's blanks erased again";
    }
  }
}

// Writes `text` at (x, y) in `attr`, byte for byte.
void put(int x, int y, const std::string& text, unsigned char attr) {
  std::vector<unsigned char> cells;
  for (unsigned char c : text) cells.insert(cells.end(), {c, attr});
  puttext(x, y, x + int(text.size()) - 1, y, cells.data());
}

// How many control sequences of a kind the bytes hold.
int count(const std::string& bytes, const std::regex& sequence) {
  return int(std::distance(std::sregex_iterator(bytes.begin(), bytes.end(), sequence),
                           std::sregex_iterator()));
}

// The control sequences among the bytes other than colours: cursor moves,
// erases, modes.
int controls(const std::string& bytes) {
  return count(bytes, std::regex("\x1b\\[[0-9;?]*[@-ln-~]"));
}

// Small changes, each drawn in the fewest bytes the writer knows for it.
struct Saving {
  const char* name;
  void (*before)();
  // The change; where there is a second, the first is a frame of its own.
  void (*change)();
  void (*then)();
  // Where the terminal has what the saving needs, and what must hold.
  bool (*applies)(const TerminalCaps& c);
  void (*check)(const std::string& bytes, const TerminalCaps& c);
};

const Saving kSavings[] = {
    {"the frame beside the window walked down its rows, not addressed row by row",
     [] { draw_viewer_like_screen(); },
     [] {
       for (int y = 10; y <= 22; y++) put(78, y, "\xB4\xC4\xC3", 0x07);
     },
     nullptr,
     [](const TerminalCaps& c) {
       // (After the terminal's last column only where the wrap can be off.)
       return !c.cud1.empty() && !c.cub1.empty() && (!c.rmam.empty() || c.cols > SCREEN_COLS);
     },
     [](const std::string& bytes, const TerminalCaps& c) {
       // One address; then a line feed and backspaces a row. After the
       // terminal's last column, where no step has a meaning all terminals
       // share, a column address and a line feed.
       if (c.cols > SCREEN_COLS) {
         EXPECT_EQ(controls(bytes), 1) << "moves beyond the first";
       } else {
         EXPECT_EQ(controls(bytes), 13) << "moves beyond one a row";
         EXPECT_EQ(count(bytes, std::regex("\x1b\\[78G\n")), 12) << "rows not walked down";
       }
     }},
    {"an unchanged cell between two changed ones written again, not moved over",
     [] {
       draw_viewer_like_screen();
       put(10, 3, "abcdef", 0x0F);
     },
     [] {
       put(10, 3, "X", 0x0F);
       put(12, 3, "Z", 0x0F);
     },
     nullptr, [](const TerminalCaps&) { return true; },
     [](const std::string& bytes, const TerminalCaps&) {
       EXPECT_NE(bytes.find("XbZ"), std::string::npos);
     }},
    {"a gap of blanks erased, not written", [] { put(1, 4, std::string(60, 'x'), 0x07); },
     [] { put(1, 4, "word" + std::string(12, ' ') + "word", 0x07); }, nullptr,
     [](const TerminalCaps& c) { return c.bce && !c.ech.empty() && c.colours >= 8; },
     [](const std::string& bytes, const TerminalCaps&) {
       EXPECT_NE(bytes.find("\x1b[12X"), std::string::npos);
     }},
    {"blanks of another foreground written in the text's colour",
     [] { put(1, 5, std::string(40, 'x'), 0x0F); },
     [] {
       put(1, 5, " one two three" + std::string(26, ' '), 0x07);
       put(2, 5, "one", 0x0F);
       put(6, 5, "two", 0x0F);
       put(10, 5, "three", 0x0F);
     },
     nullptr, [](const TerminalCaps& c) { return c.colours >= 8; },
     [](const std::string& bytes, const TerminalCaps&) {
       EXPECT_NE(bytes.find(" one two three"), std::string::npos);
     }},
    {"a scroll by one from the region's bottom row a line feed, not a count",
     [] {
       draw_viewer_like_screen();
       _setcursortype(_NORMALCURSOR);
     },
     [] { viewer_like_step(); },
     [] { viewer_like_step(); },  // the region is kept: the cursor is there
     [](const TerminalCaps& c) { return c.ind == "\n" && c.indn == "\x1b[%p1%dS"; },
     [](const std::string& bytes, const TerminalCaps&) {
       EXPECT_EQ(bytes.find("\x1b[1S"), std::string::npos);
       EXPECT_FALSE(std::regex_search(bytes, std::regex("\x1b\\[[0-9]+;[0-9]+r")))
           << "the region set again";
     }},
    {"the pen the terminal has drawn with first", [] { draw_viewer_like_screen(); },
     [] { put(1, 2, "W", 0x0F); },
     [] {
       put(1, 1, "g", 0x07);
       put(1, 3, "w", 0x0F);
     },
     [](const TerminalCaps& c) { return c.colours >= 256; },
     [](const std::string& bytes, const TerminalCaps&) {
       EXPECT_EQ(count(bytes, std::regex("\x1b\\[[0-9;]*m")), 1) << "colours set more than once";
     }},
};

// Each from a screen the terminal shows, in every terminal that has what
// the saving needs; the cells right after it as always.
TEST_P(Writer, SpendsNoByteOnWhatTheTerminalShows) {
  for (const Saving& saving : kSavings) {
    if (!saving.applies(caps_)) continue;
    SCOPED_TRACE(saving.name);
    writer_reset(writer_, caps_);
    shown_ = std::make_unique<ShownScreen>(GetParam().rows, GetParam().cols, GetParam().utf8);
    shown_->feed(terminal_string("enacs"));
    console_reset();
    _setcursortype(_NOCURSOR);
    saving.before();
    frame();
    saving.change();
    std::string bytes = frame();
    if (saving.then != nullptr) {
      saving.then();
      bytes = frame();
    }
    expect_shows_model(saving.name);
    saving.check(bytes, caps_);
  }
}

// Screens whose change writes the screen's last column, then cells beside
// or below it: the list's arrows after Tab (column 80 in the frame's colour,
// column 79 in the arrows'), the frame walked down, a cell far back on the
// same row, the cell below, the bottom row. Where the last column is the
// terminal's, the cursor then waits to wrap: the frame keeps the rule
// (frame() checks it) and the terminal shows the model.
struct LastColumnCase {
  const char* name;
  void (*before)();
  void (*change)();
};

const LastColumnCase kLastColumnCases[] = {
    {"the list's arrows after Tab",
     [] {
       for (int y = 16; y <= 24; y++) put(78, y, "\xB3 \xB3", 0x07);
     },
     [] {
       for (int y = 16; y <= 24; y++) put(78, y, "\xBA \xBA", 0x17);
       put(79, 17, "\x18", 0x78);
       put(79, 23, "\x19", 0x78);
     }},
    {"the frame beside the window walked down", [] { draw_viewer_like_screen(); },
     [] {
       for (int y = 10; y <= 22; y++) put(78, y, "\xB4\xC4\xC3", 0x07);
     }},
    {"a cell far back on the same row", [] { put(1, 5, std::string(80, '-'), 0x07); },
     [] {
       put(80, 5, "|", 0x07);
       put(76, 5, "x", 0x0F);
     }},
    {"the cell below, then the one before it", [] { put(1, 6, std::string(80, '-'), 0x07); },
     [] {
       put(80, 6, "a", 0x07);
       put(79, 7, "bc", 0x07);
     }},
    {"the bottom row to its end, then the cursor placed",
     [] { put(1, 25, std::string(80, '-'), 0x70); },
     [] {
       put(70, 25, std::string(11, '='), 0x70);
       _setcursortype(_NORMALCURSOR);
       gotoxy(79, 24);
     }},
};

TEST_P(Writer, AfterTheLastColumnTheColumnIsSetAgain) {
  for (const LastColumnCase& c : kLastColumnCases) {
    SCOPED_TRACE(c.name);
    console_reset();
    _setcursortype(_NOCURSOR);
    c.before();
    frame();
    c.change();
    frame();
    expect_shows_model(c.name);
    EXPECT_EQ(writer_frame(writer_, console, true), "") << "shown already";
  }
}

// The viewer opening changes most of the screen: the frame clears and
// draws whole, so the terminal repaints every pixel (a glyph wider than its
// cell leaves no mark); a line step or a page step never does.
TEST_P(Writer, AFrameChangingMostOfTheScreenIsDrawnWhole) {
  puttext(1, 1, 80, 25, QUOX2ANS);
  frame();
  unsigned char saved[4000];
  gettext(1, 1, 80, 25, saved);
  puttext(1, 1, 80, 25, VIEWANS);
  std::string bytes = frame();
  expect_shows_model("the viewer opened");
  EXPECT_NE(bytes.find(caps_.clear), std::string::npos) << "not cleared";
  for (int step = 0; step < 2; step++) {
    window(1, 9, 77, 23);
    gotoxy(1, 1);
    for (int line = 0; line < (step == 0 ? 1 : 15); line++) delline();
    window(1, 1, 80, 25);
    bytes = frame();
    expect_shows_model(step == 0 ? "a line step" : "a page step");
    EXPECT_EQ(bytes.find(caps_.clear), std::string::npos) << "cleared for a step";
  }
  puttext(1, 1, 80, 25, saved);
  bytes = frame();
  expect_shows_model("back in the menu");
  EXPECT_NE(bytes.find(caps_.clear), std::string::npos) << "not cleared";
}

TEST_P(Writer, ASmallTerminalGetsANotice) {
  const Terminal& t = GetParam();
  TerminalCaps small = caps_;
  small.rows = 24;
  writer_reset(writer_, small);
  shown_ = std::make_unique<ShownScreen>(t.rows, t.cols, t.utf8);
  frame();
  // The notice's lines, each centred, the block in the middle rows.
  std::vector<std::string> want = notice_lines(t.cols, 24);
  int top = (24 - int(want.size())) / 2;
  for (int row = 1; row <= 24; row++) {
    std::string text;
    for (int col = 1; col <= t.cols; col++) text += char(shown_->cell(col, row).glyph);
    int i = row - 1 - top;
    std::string line = i >= 0 && i < int(want.size()) ? want[std::size_t(i)] : "";
    std::string padded = std::string(std::size_t(t.cols - int(line.size())) / 2, ' ') + line;
    padded.resize(std::size_t(t.cols), ' ');
    EXPECT_EQ(text, padded) << "row " << row;
  }
  EXPECT_EQ(writer_frame(writer_, console, true), "") << "the notice is written once";
}

// tmux's erase takes the current background, whatever TERM it gives its
// panes; GNU screen's does not.
TEST(Erase, TmuxErasesInTheCurrentBackground) {
  struct Case {
    const char *term, *tmux, *sty;
    bool erases;
  } cases[] = {
      {"tmux-256color", nullptr, nullptr, true},  // also over ssh from a tmux pane
      {"tmux", "/tmp/tmux-0/default,1,0", nullptr, true},
      {"screen", "/tmp/tmux-0/default,1,0", nullptr, true},  // tmux's default TERM
      {"screen-256color", "/tmp/tmux-0/default,1,0", "", true},
      {"screen", nullptr, "1234.pts-0.host", false},                    // GNU screen
      {"screen", "/tmp/tmux-0/default,1,0", "1234.pts-0.host", false},  // screen in tmux
      {"screen", "", nullptr, false},
      {"xterm-256color", "/tmp/tmux-0/default,1,0", nullptr, false},  // its own bce says
      {"", nullptr, nullptr, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(erases_in_current_background(c.term, c.tmux, c.sty), c.erases)
        << c.term << " TMUX=" << (c.tmux ? c.tmux : "(unset)")
        << " STY=" << (c.sty ? c.sty : "(unset)");
}

// GNU screen told from tmux, whose default TERM is screen's too: the mouse
// is not asked for in screen, where it would hold a lone Esc back.
TEST(Multiplexer, GnuScreenToldFromTmux) {
  struct Case {
    const char *term, *tmux, *sty;
    Multiplexer is;
  } cases[] = {
      {"screen", nullptr, "1234.pts-0.host", Multiplexer::kGnuScreen},
      {"screen.xterm-256color", nullptr, "1234.pts-0.host", Multiplexer::kGnuScreen},
      {"screen-256color", "/tmp/tmux-0/default,1,0", "1234.pts-0.host",
       Multiplexer::kGnuScreen},  // screen in tmux
      {"screen", "/tmp/tmux-0/default,1,0", nullptr, Multiplexer::kTmux},
      {"tmux-256color", nullptr, "1234.pts-0.host", Multiplexer::kTmux},  // tmux in screen
      {"screen", nullptr, nullptr, Multiplexer::kNone},                   // over ssh: not known
      {"screen", "", "", Multiplexer::kNone},
      {"xterm-256color", nullptr, "1234.pts-0.host", Multiplexer::kNone},  // a shell screen left
      {nullptr, nullptr, nullptr, Multiplexer::kNone},
  };
  for (const Case& c : cases)
    EXPECT_EQ(multiplexer_of(c.term, c.tmux, c.sty), c.is)
        << (c.term ? c.term : "(unset)") << " TMUX=" << (c.tmux ? c.tmux : "(unset)")
        << " STY=" << (c.sty ? c.sty : "(unset)");
}

// Broken between words only, every line within the width, nothing lost.
TEST(Notice, BreaksBetweenWordsAtEveryWidth) {
  const struct {
    int cols, rows;
    std::vector<std::string> lines;
  } cases[] = {
      {80,
       24,
       {"quox2 needs a terminal of at least 80 x 25; this one is 80 x 24. To leave:",
        "Ctrl-C, or Esc then y."}},
      {60,
       20,
       {"quox2 needs a terminal of at least 80 x 25; this one is",
        "60 x 20. To leave: Ctrl-C, or Esc then y."}},
      {30,
       10,
       {"quox2 needs a terminal of at", "least 80 x 25; this one is",
        "30 x 10. To leave: Ctrl-C, or", "Esc then y."}},
      {20,
       6,
       {"quox2 needs a", "terminal of at least", "80 x 25; this one is",
        "20 x 6. To leave:", "Ctrl-C, or Esc then", "y."}},
      // Too few rows for the whole text: a shorter one, down to the way out.
      {20,
       5,
       {"quox2 needs 80 x 25;", "this one is 20 x 5.", "To leave: Ctrl-C, or", "Esc then y."}},
      {20, 3, {"Needs 80 x 25. To", "leave: Ctrl-C, or", "Esc then y."}},
      {20, 2, {"To leave: Ctrl-C, or", "Esc then y."}},
      {20, 1, {"To leave: Ctrl-C."}},
      {10, 2, {"To leave:", "Ctrl-C."}},
      {6, 1, {"Ctrl-C"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines = notice_lines(c.cols, c.rows);
    EXPECT_EQ(lines, c.lines) << c.cols << " x " << c.rows;
  }
  for (int cols = 20; cols <= 200; cols++) {
    std::string whole = "quox2 needs a terminal of at least 80 x 25; this one is " +
                        std::to_string(cols) + " x 9. To leave: Ctrl-C, or Esc then y.";
    std::vector<std::string> lines = notice_lines(cols, 9);
    std::string joined;
    for (const std::string& line : lines) {
      EXPECT_LE(int(line.size()), cols) << line;
      EXPECT_NE(line.front(), ' ') << line;
      EXPECT_NE(line.back(), ' ') << line;
      joined += (joined.empty() ? "" : " ") + line;
    }
    EXPECT_EQ(joined, whole);
    for (const std::string& line : lines) {
      EXPECT_NE(line.substr(line.size() - 2), " x") << "a size cut: " << line;
      EXPECT_NE(line.substr(0, 2), "x ") << "a size cut: " << line;
    }
  }
}

// Where the whole text does not fit, a shorter one does, down to the way
// out alone: the rows never end before it.
TEST(Notice, AlwaysEndsWithTheWayOut) {
  for (int cols = 6; cols <= 79; cols++)
    for (int rows = 1; rows <= 24; rows++) {
      std::vector<std::string> lines = notice_lines(cols, rows);
      ASSERT_FALSE(lines.empty());
      EXPECT_LE(int(lines.size()), rows) << cols << " x " << rows;
      std::string joined;
      for (const std::string& line : lines) {
        EXPECT_LE(int(line.size()), cols) << cols << " x " << rows << ": " << line;
        joined += (joined.empty() ? "" : " ") + line;
      }
      EXPECT_NE(joined.find("Ctrl-C"), std::string::npos)
          << cols << " x " << rows << ": " << joined;
    }
}

INSTANTIATE_TEST_SUITE_P(On, Writer, ::testing::ValuesIn(kTerminals),
                         [](const ::testing::TestParamInfo<Terminal>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
