// SPDX-License-Identifier: GPL-2.0-or-later
// Esc asks before leaving, in a box drawn over the logo at (20,11)-(59,13);
// Tab asks the mouse driver again and switches the display mode, revealing
// the other menu picture from the top while the list stays as it was.
#include <cstring>

#include "menu/menu.h"
#include "screens/images.h"

namespace {

// Code page 437: the box's frame, with its hyphen breaks.
const char* const kBoxTop =
    "\xC9\xCD\xC4-\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4-\xC4\xC4"
    "\xC4\xC4\xC4-\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xCD\xBB\n";
const char* const kBoxBottom =
    "\xC8\xCD-\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4-\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4--\xC4\xCD\xBC\n";
const char* const kBoxLeft = "\xB3 ";
const char* const kBoxRight = "   \xB3\n";

void write_in(int color, const char* text) {
  textcolor(color);
  cprintf("%s", text);
}

}  // namespace

void ConfirmerSortie(int16_t couleur, unsigned char* texte) {
  gettext(20, 11, 59, 13, texte);
  textbackground(BLACK);
  gotoxy(20, 11);
  write_in(couleur, kBoxTop);
  gotoxy(20, 12);
  write_in(couleur, kBoxLeft);
  write_in(LIGHTGRAY, "exit quoxmerindal magazine [");
  write_in(WHITE, "Y");
  write_in(LIGHTGRAY, "/");
  write_in(WHITE, "n");
  write_in(LIGHTGRAY, "] :");
  write_in(couleur, kBoxRight);
  gotoxy(20, 13);
  write_in(couleur, kBoxBottom);
  gotoxy(57, 12);
  console_shows(SHOWS_EXIT_QUESTION);

  int code = getch();
  if (code == 0) code = getch();  // an extended key: its second code decides
  if (code == 'y' || code == '\r') {
    Sortie = 1;
  } else {
    Sortie = 0;
    puttext(20, 11, 59, 13, texte);
  }
}

void ChangerMode(unsigned char* texte) {
  REGS regs{};
  regs.ax = 0;
  int86(MOUSE_INTERRUPT, &regs, &regs);
  uint16_t reset = regs.ax;
  console_shows(SHOWS_MODE_SWITCH);
  gettext(2, 17, 77, 23, texte);
  const unsigned char* image;
  if (std::strcmp(mode, "ascii") == 0) {
    std::strcpy(mode, "ansi ");
    image = QUOX2ANS;
  } else {
    std::strcpy(mode, "ascii");
    image = QUOX2ASC;
  }
  clrscr();
  for (int i = 1; i <= 25; i++) {
    puttext(1, 1, 80, i, image);
    delay(35);
  }
  puttext(2, 17, 77, 23, texte);
  textcolor(WHITE);
  textbackground(BLACK);
  gotoxy(24, 25);
  cprintf(reset == 0xFFFF ? "yes" : "no ");
}
