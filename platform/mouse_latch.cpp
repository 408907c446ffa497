// The latched press of the mouse driver's poll.
#include "platform/mouse_latch.h"

// Movement, press and release reports gather in one latch until a poll reads them and starts the
// next interval.
void mouse_latch_move(MouseLatch& m, int col, int row) {
  m.col = col;
  m.row = row;
  m.changed = true;
}

void mouse_latch_press(MouseLatch& m, int button_bit, int col, int row) {
  mouse_latch_move(m, col, row);
  m.buttons |= 1 << button_bit;
  m.pressed |= 1 << button_bit;
  m.press_col = col;
  m.press_row = row;
}

// Leaves `pressed` set, so the poll can still find the click.
void mouse_latch_release(MouseLatch& m, int button_bit, int col, int row) {
  mouse_latch_move(m, col, row);
  m.buttons &= button_bit < 0 ? 0 : ~(1 << button_bit);
}

void mouse_latch_poll(MouseLatch& m, int* col, int* row, int* buttons) {
  // With bit 0 pressed and released, `pressed` is 1 and `buttons` 0, giving 1.
  int gone = m.pressed & ~m.buttons;  // pressed and released between two polls
  if (gone) {
    *col = m.press_col;
    *row = m.press_row;
  } else {
    *col = m.col;
    *row = m.row;
  }
  *buttons = m.buttons | gone;
  // Without this, the same click would show again at the next poll.
  m.pressed = 0;
  m.changed = false;
}
