// SPDX-License-Identifier: GPL-2.0-or-later
// The menu screen and the main loop.
#include "menu/menu.h"

#include "screens/images.h"
#include "viewer/article.h"

// Draws the picture and the first seven entries, then polls the mouse and hands any waiting key to
// TraiterChoix, over and over. Those calls update the selection in place and report back through
// DoubleClic and Sortie.
int16_t Sortie = 0;
int16_t DoubleClic = 0;
int16_t Bouton = 0;
int32_t LastClicTime = 0;

namespace {
const int kListTop = 17;
const int kShownEntries = 7;
}  // namespace

void EcrireEntree(int k, int row, int color) {
  textcolor(color);
  gotoxy(2, row);
  cprintf("%s", tableau[k]);
}

void MenuPrincipal(uint16_t mouse) {
  int16_t element = 0, posy = kListTop;
  souris pos{0, 0};

  textcolor(WHITE);
  textbackground(BLACK);
  clrscr();
  puttext(1, 1, 80, 25, image_menu());
  gotoxy(2, posy);
  cprintf("%s", tableau[element]);
  // Through standard output: these keep the picture's own light grey.
  for (int i = 1; i < kShownEntries; i++) {
    gotoxy(2, kListTop + i);
    stdout_printf("%s", tableau[i]);
  }
  gotoxy(24, 25);
  cprintf(mouse ? "yes" : "no");
  if (mouse) ShowMouse();
  console_shows(SHOWS_MENU, element + 1, posy);

  for (;;) {
    GetMousePos(pos, element, posy);
    if (kbhit()) {
      int16_t choix = int16_t(bioskey(0));
      TraiterChoix(choix, element, posy);
    }
    if (DoubleClic == 0 && Sortie == 0) continue;
    // GetMousePos has already moved posy to a clicked list row, so equal rows mean the click hit
    // the list; one at row 5 fails, since posy stays within 17 to 23.
    if (DoubleClic && pos.posy == posy && pos.posx > 1 && pos.posx < 78) {
      HideMouse();
      EditeurTexte(element + 1, element + 2);
      ShowMouse();
      console_shows(SHOWS_MENU, element + 1, posy);
    }
    DoubleClic = 0;
    if (Sortie) break;
  }
}
