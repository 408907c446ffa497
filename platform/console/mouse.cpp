// SPDX-License-Identifier: GPL-2.0-or-later
// The mouse driver (interrupt 0x33, functions 0 to 3) and the adapter
// detection, over the device. The driver counts 8 position units per text
// cell, so cell (c, r) is position ((c - 1) * 8, (r - 1) * 8).
#include "platform/console/console.h"
#include "platform/console/console_model.h"
#include "platform/console/device.h"

namespace {
const int kUnitsPerCell = 8;
int last_graph_result = 0;
}  // namespace

int int86(int interrupt, REGS* in, REGS* out) {
  REGS regs = *in;
  if (interrupt == MOUSE_INTERRUPT) {
    switch (regs.ax) {
      case 0:  // reset: present?, cursor hidden
        console.mouse_counter = -1;
        if (device_mouse_reset()) {
          regs.ax = 0xFFFF;
          regs.bx = 3;  // buttons
        } else {
          regs.ax = 0;
          regs.bx = 0;
        }
        break;
      case 1:  // show: the counter never goes above 0
        if (console.mouse_counter < 0) console.mouse_counter++;
        break;
      case 2:  // hide
        console.mouse_counter--;
        break;
      case 3: {  // position and buttons; ax comes back as it went
        int col, row, buttons;
        device_mouse_poll(&col, &row, &buttons);
        regs.bx = uint16_t(buttons);
        regs.cx = uint16_t((col - 1) * kUnitsPerCell);
        regs.dx = uint16_t((row - 1) * kUnitsPerCell);
        break;
      }
      default:
        break;
    }
  }
  *out = regs;
  return regs.ax;
}

void ShowMouse() {
  REGS regs{};
  regs.ax = 1;
  int86(MOUSE_INTERRUPT, &regs, &regs);
}

void HideMouse() {
  REGS regs{};
  regs.ax = 2;
  int86(MOUSE_INTERRUPT, &regs, &regs);
}

int CheckBit(int val16, int numbit) {
  return (val16 >> numbit) & 1;
}

void detectgraph(int* gdriver, int* gmode) {
  int adapter = device_adapter();
  if (adapter > 0) {
    *gdriver = adapter;
    *gmode = adapter == 9 ? 2 : 0;  // VGAHI, HERCMONOHI
    last_graph_result = 0;
  } else {
    *gdriver = adapter;
    *gmode = 0;
    last_graph_result = -2;  // no adapter found
  }
}

int graphresult() {
  int result = last_graph_result;
  last_graph_result = 0;
  return result;
}
