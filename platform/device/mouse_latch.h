// SPDX-License-Identifier: GPL-2.0-or-later
// What the mouse driver reports at a poll, from the reports that came in
// since the previous one. Every press and release is kept in order and
// shown to one poll each, so a quick click, or a whole double click that
// arrives in one burst, is never lost between two polls. Changes made while
// the routines were not polling are dropped, not replayed later.
#pragma once

struct MouseState {
  int col = 1, row = 1;  // pointer cell, on the 80 x 25 screen
  int buttons = 0;       // button word: bit 0 left, 1 right, 2 middle
};

struct MouseLatch {
  MouseState now;
  MouseState queued[16];  // button changes not yet shown to a poll
  int queued_count = 0;
  bool changed = false;  // something happened that no poll has seen
};

void mouse_latch_move(MouseLatch& m, int col, int row);
void mouse_latch_press(MouseLatch& m, int button_bit, int col, int row);
// button_bit < 0 releases every button.
void mouse_latch_release(MouseLatch& m, int button_bit, int col, int row);
void mouse_latch_poll(MouseLatch& m, int* col, int* row, int* buttons);
// Whether a button is held or a change waits for a poll.
bool mouse_latch_busy(const MouseLatch& m);
// Whether a change waits for a poll (a button merely held is not one).
bool mouse_latch_pending(const MouseLatch& m);
// The routines waited without polling (for a key, or in a delay): what the
// mouse did meanwhile is not shown to a later poll as if it happened then.
// The pointer and the buttons stay as they are now.
void mouse_latch_unpolled(MouseLatch& m);
