// SPDX-License-Identifier: GPL-2.0-or-later
// The console's state as plain data: the cells, the window, the cursor, the
// text attribute, the cursor shape, the mouse driver's show counter and
// what a notch of the wheel stands for.
// Console operations edit only this; the device shows it on the terminal.
#pragma once

enum { SCREEN_COLS = 80, SCREEN_ROWS = 25 };

// The byte offset of cell (col, row), both from 1, in a whole screen's cells:
// its character is there and its attribute at the next byte.
inline int cell_offset(int col, int row) {
  return 2 * (SCREEN_COLS * (row - 1) + (col - 1));
}

// The PC timer runs at 1193182 / 65536 Hz, about 18.2 ticks a second: tick
// = milliseconds * TIMER_INPUT_HZ / TIMER_MS_DIVISOR.
enum : long long { TIMER_INPUT_HZ = 1193182, TIMER_MS_DIVISOR = 65536000 };

// One insline or delline: the rows of the window it moved (screen rows and
// columns, inclusive) and by how much, > 0 up (delline), < 0 down.
struct LineMove {
  int left, top, right, bottom;
  int shift;
};
enum { LINE_MOVE_LOG = 16 };  // the most recent moves are kept

struct ConsoleModel {
  unsigned char cells[SCREEN_COLS * SCREEN_ROWS * 2];  // (character, attribute) row by row
  int win_left, win_top, win_right, win_bottom;        // screen positions, inclusive
  int cursor_x, cursor_y;                              // screen position
  unsigned char attribute;                             // background * 16 + foreground
  int cursor_type;                                     // _NOCURSOR, _SOLIDCURSOR, _NORMALCURSOR
  int mouse_counter;                                   // the driver's cursor is drawn at 0
  unsigned line_moves;            // counts insline and delline, so a writer knows what rows moved
  LineMove moves[LINE_MOVE_LOG];  // move n is moves[n % LINE_MOVE_LOG]
  int wheel_keys;                 // Up or Down keys a notch of the mouse wheel stands for
  unsigned screen_puts;           // counts puttext of the whole screen: a new picture
};

extern ConsoleModel console;

// Back to the state at program start: blank light grey screen, whole-screen
// window, cursor at (1,1), normal cursor, mouse cursor hidden.
void console_reset();
