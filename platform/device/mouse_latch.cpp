// SPDX-License-Identifier: GPL-2.0-or-later
// The mouse driver's view of the reports: button changes in order.
#include "platform/device/mouse_latch.h"

namespace {

const int kQueueSize = sizeof(MouseLatch::queued) / sizeof(MouseState);

void remember(MouseLatch& m) {
  if (m.queued_count == kQueueSize) {  // a flood of clicks: the oldest go
    for (int i = 1; i < kQueueSize; i++) m.queued[i - 1] = m.queued[i];
    m.queued_count--;
  }
  // A copy of the whole state, so a poll shows the pointer where the button changed, whatever
  // moves followed.
  m.queued[m.queued_count++] = m.now;
  m.changed = true;
}

}  // namespace

void mouse_latch_move(MouseLatch& m, int col, int row) {
  m.now.col = col;
  m.now.row = row;
  m.changed = true;
}

void mouse_latch_press(MouseLatch& m, int button_bit, int col, int row) {
  mouse_latch_move(m, col, row);
  m.now.buttons |= 1 << button_bit;
  remember(m);
}

void mouse_latch_release(MouseLatch& m, int button_bit, int col, int row) {
  mouse_latch_move(m, col, row);
  // A negative bit must not reach the shift, which would be undefined.
  m.now.buttons &= button_bit < 0 ? 0 : ~(1 << button_bit);
  remember(m);
}

void mouse_latch_poll(MouseLatch& m, int* col, int* row, int* buttons) {
  MouseState shown = m.now;
  // After a quick click the first poll shows the button down, the second up, later ones the
  // current state.
  if (m.queued_count > 0) {
    shown = m.queued[0];
    for (int i = 1; i < m.queued_count; i++) m.queued[i - 1] = m.queued[i];
    m.queued_count--;
  }
  *col = shown.col;
  *row = shown.row;
  *buttons = shown.buttons;
  // Stays set while changes are queued, so device_key_waiting returns without sleeping.
  m.changed = m.queued_count > 0;
}

bool mouse_latch_busy(const MouseLatch& m) {
  return m.now.buttons != 0 || m.changed;
}

bool mouse_latch_pending(const MouseLatch& m) {
  return m.changed;
}

void mouse_latch_unpolled(MouseLatch& m) {
  // The current state stays, so a button still down keeps mouse_latch_busy true.
  m.queued_count = 0;
  m.changed = false;
}
