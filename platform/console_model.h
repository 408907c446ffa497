// The console's state as plain data: the cells, the window, the cursor, the
// text attribute, the cursor shape and the mouse driver's show counter.
// Console operations edit only this; the device shows it on the terminal.
#pragma once

enum { SCREEN_COLS = 80, SCREEN_ROWS = 25 };

struct ConsoleModel {
  unsigned char cells[SCREEN_COLS * SCREEN_ROWS * 2];  // (character, attribute) row by row
  int win_left, win_top, win_right, win_bottom;        // screen positions, inclusive
  int cursor_x, cursor_y;                              // screen position
  unsigned char attribute;                             // background * 16 + foreground
  int cursor_type;                                     // _NOCURSOR, _SOLIDCURSOR, _NORMALCURSOR
  int mouse_counter;                                   // the driver's cursor is drawn at 0
  unsigned line_moves;  // counts insline and delline, so a writer can tell rows moved
};

extern ConsoleModel console;

// Back to the state at program start: blank light grey screen, whole-screen
// window, cursor at (1,1), normal cursor, mouse cursor hidden.
void console_reset();
