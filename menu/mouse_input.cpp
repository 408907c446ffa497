// SPDX-License-Identifier: GPL-2.0-or-later
// The menu's mouse poll: a new left press selects the row under it and may
// complete a double click (under 4 ticks of the 18.2 Hz clock, about 0.22 s);
// a button held on a list arrow (79,17) or (79,23) scrolls every 80 ms.
#include "menu/menu.h"
#include "platform/console/keys.h"

namespace {

const int kArrowColumn = 79, kArrowUpRow = 17, kArrowDownRow = 23;
const int kDoubleClickTicks = 4;

void read_mouse(REGS& regs, souris& pos) {
  regs.ax = 3;
  int86(MOUSE_INTERRUPT, &regs, &regs);
  pos.posx = int16_t(regs.cx / 8 + 1);
  pos.posy = int16_t(regs.dx / 8 + 1);
}

bool in_list(const souris& pos) {
  return pos.posx >= 2 && pos.posx <= 77 && pos.posy >= 17 && pos.posy <= 23;
}

bool on_arrow(const souris& pos) {
  return pos.posx == kArrowColumn && (pos.posy == kArrowUpRow || pos.posy == kArrowDownRow);
}

}  // namespace

void GetMousePos(souris& pos, int16_t& element, int16_t& posy) {
  REGS regs{};
  read_mouse(regs, pos);
  int32_t premier = clock_ticks();

  if (Bouton == 0 && CheckBit(regs.bx, 0)) {
    DoubleClic = int32_t(premier - LastClicTime) < kDoubleClickTicks ? 1 : 0;
    if (in_list(pos)) {
      EcrireEntree(element, posy, LIGHTGRAY);
      element = int16_t(element + pos.posy - posy);
      posy = pos.posy;
      EcrireEntree(element, posy, WHITE);
      console_shows(SHOWS_MENU, element + 1, posy);
    }
    while (regs.bx != 0 && on_arrow(pos)) {
      int16_t choix = pos.posy == kArrowUpRow ? KEY_UP : KEY_DOWN;
      TraiterChoix(choix, element, posy);
      delay(80);
      read_mouse(regs, pos);
    }
    LastClicTime = premier;
  }
  Bouton = int16_t(regs.bx);
}
