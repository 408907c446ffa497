// SPDX-License-Identifier: GPL-2.0-or-later
// The menu's key handler: a small table of key codes, compared whole, and
// the commands that move the highlight, open an article and leave.
#include <cstring>

#include "menu/menu.h"
#include "platform/console/keys.h"
#include "screens/images.h"
#include "viewer/article.h"

namespace {

// Looks up a key code, typed or made up by the mouse poll for a held list arrow, and carries out
// its command. The highlight functions change the caller's pos and posy together, or at the list's
// edge scroll the rows and change pos alone. Leaving sets Sortie, which the main loop tests.
const int kTop = 17, kBottom = 23;
const int kFirstEntry = 0, kLastEntry = TABLE_ENTRIES - 1;

// The order must match command_keys, whose index is cast to Command; NONE doubles as the number of
// keys.
enum Command { EXIT_BOX, MODE_SWITCH, OPEN, LEAVE_NOW, HIGHLIGHT_UP, HIGHLIGHT_DOWN, NONE };
const uint16_t command_keys[] = {KEY_ESC, KEY_TAB, KEY_ENTER, KEY_ALT_X, KEY_UP, KEY_DOWN};

Command command_for(int16_t choix) {
  for (int i = 0; i < NONE; i++)
    if (uint16_t(choix) == command_keys[i]) return Command(i);
  return NONE;
}

void highlight_up(int16_t& pos, int16_t& posy) {
  if (pos != kFirstEntry && posy != kTop) {
    EcrireEntree(pos, posy, LIGHTGRAY);
    pos--;
    posy--;
    EcrireEntree(pos, posy, WHITE);
  } else if (posy == kTop && pos != kFirstEntry) {
    EcrireEntree(pos, kTop, LIGHTGRAY);
    pos--;
    window(2, kTop, 77, kBottom);
    gotoxy(1, 1);
    // Pushes the window's rows down and drops the bottom one: from pos 7 at row 17, entry 7 lands
    // on row 18 and entry 6 is written above it.
    insline();
    textcolor(WHITE);
    gotoxy(1, 1);
    cprintf("%s", tableau[pos]);
    window(1, 1, 80, 25);
  }
}

void highlight_down(int16_t& pos, int16_t& posy) {
  if (pos != kLastEntry && posy != kBottom) {
    EcrireEntree(pos, posy, LIGHTGRAY);
    pos++;
    posy++;
    EcrireEntree(pos, posy, WHITE);
  } else if (posy == kBottom && pos != kLastEntry) {
    // Greyed before delline, which moves this row up in the colour it has.
    EcrireEntree(pos, kBottom, LIGHTGRAY);
    pos++;
    window(2, kTop, 77, kBottom);
    gotoxy(1, 1);
    delline();
    window(1, 1, 80, 25);
    EcrireEntree(pos, kBottom, WHITE);
  }
}

}  // namespace

void TraiterChoix(int16_t choix, int16_t& pos, int16_t& posy) {
  int16_t couleur = mode_is_ansi() ? DARKGRAY : LIGHTGRAY;
  // ChangerMode saves the list here: 76 columns x 7 rows x 2 bytes = 1064.
  unsigned char texte[1064];
  textcolor(couleur);
  textbackground(BLACK);
  HideMouse();
  switch (command_for(choix)) {
    case EXIT_BOX:
      ConfirmerSortie(couleur, texte);
      break;
    case MODE_SWITCH:
      ChangerMode(texte);
      break;
    case OPEN:
      ShowMouse();
      EditeurTexte(pos + 1, pos + 2);
      HideMouse();
      break;
    case LEAVE_NOW:
      Sortie = 1;
      break;
    case HIGHLIGHT_UP:
      highlight_up(pos, posy);
      break;
    case HIGHLIGHT_DOWN:
      highlight_down(pos, posy);
      break;
    case NONE:
      break;
  }
  if (Sortie == 0) console_shows(SHOWS_MENU, pos + 1, posy);
  ShowMouse();
}
