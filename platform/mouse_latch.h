// What the mouse driver reports at a poll, from the reports that came in
// since the previous one. A press released before the poll still shows as
// held to that one poll, so a quick click is never lost.
#pragma once

struct MouseLatch {
  int col = 1, row = 1;      // pointer cell, on the 80 x 25 screen
  int buttons = 0;           // button word now
  int pressed = 0;           // buttons pressed since the last poll
  int press_col = 1, press_row = 1;
  bool changed = false;      // anything since the last poll
};

void mouse_latch_move(MouseLatch& m, int col, int row);
void mouse_latch_press(MouseLatch& m, int button_bit, int col, int row);
// button_bit < 0 releases every button.
void mouse_latch_release(MouseLatch& m, int button_bit, int col, int row);
void mouse_latch_poll(MouseLatch& m, int* col, int* row, int* buttons);
