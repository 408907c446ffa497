// SPDX-License-Identifier: GPL-2.0-or-later
// The console operations on the cell model: windows, cursor, formatted
// output with its control bytes, standard output, line insert and delete,
// rectangle save and restore, the clock and the keyboard's getch.
#include "platform/console/console.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "platform/console/console_model.h"
#include "tests/fixtures.h"
#include "tests/scripted_device.h"

namespace {

class Console : public ::testing::Test {
 protected:
  void SetUp() override { script_reset(); }
};

TEST_F(Console, StartsBlankLightGreyWithWholeScreenWindow) {
  EXPECT_EQ(rtrim(screen_text(1)), "");
  EXPECT_EQ(screen_attr(80, 25), 0x07);
  EXPECT_EQ(console.win_left, 1);
  EXPECT_EQ(console.win_bottom, 25);
  EXPECT_EQ(console.cursor_x, 1);
}

// cell_offset against the layout's offsets and where puttext puts a cell.
TEST_F(Console, CellOffsetIsWherePuttextPutsACell) {
  struct Case {
    int col, row, offset;
  };
  const Case cases[] = {{1, 1, 0},   {2, 1, 2},      {80, 1, 158},
                        {1, 2, 160}, {41, 13, 2000}, {80, 25, 3998}};
  for (const Case& c : cases) {
    clrscr();
    const unsigned char cell[2] = {'Z', 0x1E};
    ASSERT_TRUE(puttext(c.col, c.row, c.col, c.row, cell));
    EXPECT_EQ(cell_offset(c.col, c.row), c.offset) << c.col << "," << c.row;
    EXPECT_EQ(console.cells[c.offset], 'Z') << c.col << "," << c.row;
    EXPECT_EQ(console.cells[c.offset + 1], 0x1E) << c.col << "," << c.row;
  }
}

TEST_F(Console, GotoxyIsRelativeToTheWindowAndIgnoresPositionsOutsideIt) {
  window(10, 5, 20, 8);
  EXPECT_EQ(console.cursor_x, 10);
  EXPECT_EQ(console.cursor_y, 5);
  gotoxy(3, 2);
  EXPECT_EQ(console.cursor_x, 12);
  EXPECT_EQ(console.cursor_y, 6);
  struct {
    int x, y;
  } outside[] = {{0, 1}, {1, 0}, {12, 1}, {1, 5}, {-3, 2}};
  for (auto p : outside) {
    gotoxy(p.x, p.y);
    EXPECT_EQ(console.cursor_x, 12) << p.x << "," << p.y;
    EXPECT_EQ(console.cursor_y, 6) << p.x << "," << p.y;
  }
}

TEST_F(Console, WindowIgnoresInvertedOrOffScreenRectangles) {
  window(2, 17, 77, 23);
  struct {
    int l, t, r, b;
  } bad[] = {{5, 5, 4, 6},   {5, 6, 6, 5},   {0, 1, 80, 25},
             {1, 1, 81, 25}, {1, 1, 80, 26}, {1, 0, 5, 5}};
  for (auto w : bad) {
    window(w.l, w.t, w.r, w.b);
    EXPECT_EQ(console.win_left, 2);
    EXPECT_EQ(console.win_top, 17);
    EXPECT_EQ(console.win_right, 77);
    EXPECT_EQ(console.win_bottom, 23);
  }
}

TEST_F(Console, TextColourAndBackgroundMakeTheAttribute) {
  textcolor(15);
  textbackground(1);
  EXPECT_EQ(console.attribute, 0x1F);
  textcolor(8);
  EXPECT_EQ(console.attribute, 0x18);
  textbackground(0);
  EXPECT_EQ(console.attribute, 0x08);
}

TEST_F(Console, ClrscrBlanksOnlyTheWindowInTheTextAttribute) {
  cprintf("%s", std::string(80 * 3, 'x').c_str());
  window(3, 2, 5, 3);
  textbackground(1);
  clrscr();
  EXPECT_EQ(screen_text(1, 1, 6), "xxxxxx");
  EXPECT_EQ(screen_text(2, 1, 6), "xx   x");
  EXPECT_EQ(screen_colours(2, 2, 6), "0717171707");
  EXPECT_EQ(screen_text(4, 1, 3), "   ");
  EXPECT_EQ(console.cursor_x, 3);
  EXPECT_EQ(console.cursor_y, 2);
}

TEST_F(Console, CprintfFormatsStringsAndThreeDigitNumbers) {
  textcolor(15);
  gotoxy(28, 25);
  cprintf("%3d", 7);
  cprintf("%3d", 450);
  cprintf("%s", "ab");
  EXPECT_EQ(screen_text(25, 28, 35), "  7450ab");
  EXPECT_EQ(screen_colours(25, 28, 29), "0F0F");
  EXPECT_EQ(console.cursor_x, 36);
}

// The viewer's forms are made without printf; they must read as printf's,
// also where the field is too narrow or the text too long for the buffer.
TEST_F(Console, CprintfOwnFormsReadAsPrintfs) {
  struct Case {
    const char* fmt;
    int value;
  };
  const Case cases[] = {{"%3d", 0},       {"%3d", 5},     {"%3d", -5},   {"%3d", 999},
                        {"%3d", 1000},    {"%1d", 42},    {"%9d", -123}, {"%3d", INT_MIN},
                        {"%9d", INT_MAX}, {"%4d", -1000}, {"%2d", 10},   {"%5d", 12345}};
  for (const Case& c : cases) {
    clrscr();
    gotoxy(1, 1);
    char want[32];
    int length = std::snprintf(want, sizeof want, c.fmt, c.value);
    EXPECT_EQ(cprintf(c.fmt, c.value), length) << c.fmt << " " << c.value;
    EXPECT_EQ(screen_text(1, 1, length), want) << c.fmt << " " << c.value;
    EXPECT_EQ(console.cursor_x, 1 + length) << c.fmt << " " << c.value;
  }
  // A text longer than the formatting buffer (4096 bytes) is cut to it,
  // as vsnprintf cuts it.
  std::string text(5000, 'a');
  text[4094] = 'b', text[4095] = 'c';
  clrscr();
  gotoxy(1, 1);
  EXPECT_EQ(cprintf("%s", text.c_str()), 4095);
  EXPECT_EQ(cprintf("%s", ""), 0);
  // 4095 bytes end at column 15 of the bottom row, the window scrolled.
  EXPECT_EQ(screen_text(25, 14, 16), "ab ");
}

TEST_F(Console, CprintfControlBytes) {
  window(5, 5, 14, 8);
  cprintf("abc\ndef");
  EXPECT_EQ(screen_text(5, 5, 14), "abc       ");
  EXPECT_EQ(screen_text(6, 5, 14), "   def    ");
  cprintf("\rX");
  EXPECT_EQ(screen_text(6, 5, 14), "X  def    ");
  cprintf("\b\bY");  // backspace stops at the window's left edge and erases nothing
  EXPECT_EQ(screen_text(6, 5, 14), "Y  def    ");
  cprintf("\a\t\x1b");
  EXPECT_EQ(script_log().bells, 1);
  EXPECT_EQ(screen_text(6, 5, 8), "Y○←d");  // tab and escape show their glyphs
}

TEST_F(Console, CprintfWrapsAtTheWindowEdgeAndScrollsTheWindowOnly) {
  cprintf("%s", std::string(80, '#').c_str());  // row 1 outside the window
  window(3, 2, 6, 3);
  textbackground(1);
  cprintf("abcd");  // the cursor wraps to the next row's left column
  EXPECT_EQ(screen_text(2, 1, 8), "  abcd  ");
  EXPECT_EQ(console.cursor_x, 3);
  EXPECT_EQ(console.cursor_y, 3);
  cprintf("efgh");  // past the bottom row the window scrolls up, blank in the text attribute
  EXPECT_EQ(screen_text(2, 1, 8), "  efgh  ");
  EXPECT_EQ(screen_text(3, 1, 8), "        ");
  cprintf("i");
  EXPECT_EQ(screen_text(3, 1, 8), "  i     ");
  EXPECT_EQ(screen_colours(3, 2, 7),
            "0717171717"
            "07");
  EXPECT_EQ(screen_text(1, 1, 8), "########");
  EXPECT_EQ(console.cursor_y, 3);
  cprintf("\n\n");  // line feeds at the bottom row scroll too
  EXPECT_EQ(rtrim(screen_text(2, 3, 6)), "");
  EXPECT_EQ(console.cursor_y, 3);
}

TEST_F(Console, StdoutPrintfIgnoresTheWindowAndKeepsAttributes) {
  textcolor(14);
  gotoxy(1, 1);
  cprintf("%s", "....");
  window(10, 10, 20, 12);
  gotoxy(1, 1);
  console.cursor_x = 1;  // as if the cursor stood at (1,1) of the screen
  console.cursor_y = 1;
  stdout_printf("ab\ncd");
  EXPECT_EQ(screen_text(1, 1, 4), "ab..");
  EXPECT_EQ(screen_colours(1, 1, 2), "0E0E");  // the cells keep their attributes
  EXPECT_EQ(screen_text(2, 1, 2), "cd");
  EXPECT_EQ(console.cursor_x, 3);
  EXPECT_EQ(script_log().plain_output, "ab\ncd");
}

TEST_F(Console, StdoutPrintfScrollsTheWholeScreenBelowTheLastRow) {
  stdout_printf("top");
  gotoxy(1, 25);
  window(5, 5, 10, 10);
  console.cursor_x = 1;
  console.cursor_y = 25;
  stdout_printf("last\nnext");
  EXPECT_EQ(rtrim(screen_text(24)), "last");
  EXPECT_EQ(rtrim(screen_text(25)), "next");
  EXPECT_EQ(rtrim(screen_text(1)), "");  // "top" scrolled away
}

TEST_F(Console, InslineAndDellineMoveOnlyTheWindowColumns) {
  for (int row = 1; row <= 5; row++) {
    gotoxy(1, row);
    cprintf("%d%s", row, std::string(9, char('a' + row)).c_str());
  }
  window(3, 2, 6, 4);
  gotoxy(1, 1);
  textbackground(2);
  insline();
  EXPECT_EQ(screen_text(2, 1, 8), "2c    cc");
  EXPECT_EQ(screen_colours(2, 3, 3), "27");
  EXPECT_EQ(screen_text(3, 1, 8), "3dccccdd");
  EXPECT_EQ(screen_text(4, 1, 8), "4eddddee");  // the window's bottom line was lost
  EXPECT_EQ(screen_text(5, 1, 8), "5fffffff");  // below the window nothing moves
  gotoxy(1, 2);
  delline();
  EXPECT_EQ(screen_text(3, 1, 8), "3ddddddd");
  EXPECT_EQ(screen_text(4, 1, 8), "4e    ee");
  EXPECT_EQ(screen_text(2, 1, 8), "2c    cc");
}

TEST_F(Console, GettextPuttextRoundTripAndIgnoreTheWindow) {
  for (int row = 1; row <= 25; row++) {
    textcolor(row % 16);
    gotoxy(1, row);
    cprintf("%s", std::string(79, char('A' + row)).c_str());
  }
  window(30, 10, 40, 12);
  unsigned char saved[4000];
  ASSERT_TRUE(gettext(1, 1, 80, 25, saved));
  unsigned char box[2 * 5 * 3];
  ASSERT_TRUE(gettext(2, 3, 6, 5, box));
  EXPECT_EQ(box[0], 'A' + 3);
  EXPECT_EQ(box[1], 3);
  EXPECT_EQ(box[2 * 5], 'A' + 4);  // row by row, 2 bytes a cell
  window(1, 1, 80, 25);
  clrscr();
  ASSERT_TRUE(puttext(70, 20, 74, 22, box));
  EXPECT_EQ(screen_text(21, 70, 74), "EEEEE");
  ASSERT_TRUE(puttext(1, 1, 80, 25, saved));
  EXPECT_EQ(screen_bytes(), std::vector<unsigned char>(saved, saved + 4000));
  EXPECT_EQ(console.cursor_x, 1);  // the cursor stays
  EXPECT_FALSE(gettext(5, 5, 4, 5, box));
  EXPECT_FALSE(puttext(1, 1, 81, 1, box));
}

TEST_F(Console, CursorShape) {
  _setcursortype(_NOCURSOR);
  EXPECT_EQ(console.cursor_type, _NOCURSOR);
  _setcursortype(_NORMALCURSOR);
  EXPECT_EQ(console.cursor_type, _NORMALCURSOR);
}

TEST_F(Console, ClockCountsPcTimerTicks) {
  struct {
    int64_t ms;
    int32_t ticks;
  } cases[] = {{0, 0},   {54, 0},   {55, 1},    {219, 3},
               {220, 4}, {700, 12}, {1000, 18}, {3600000, 65543}};
  for (auto c : cases) {
    script_reset();
    delay(unsigned(c.ms));
    EXPECT_EQ(clock_ticks(), c.ticks) << c.ms << " ms";
  }
}

TEST_F(Console, GetchGivesExtendedKeysInTwoCalls) {
  script_keys({0x1579, 0x7900, 0x1C0D, 0x4800});
  EXPECT_EQ(getch(), 'y');
  EXPECT_EQ(getch(), 0);
  EXPECT_TRUE(kbhit());  // the second half waits
  EXPECT_EQ(getch(), 0x79);
  EXPECT_EQ(getch(), '\r');
  EXPECT_EQ(bioskey(0), 0x4800);
  EXPECT_THROW(bioskey(0), ScriptEnded);
}

}  // namespace
