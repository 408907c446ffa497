// SPDX-License-Identifier: GPL-2.0-or-later
// The menu: the table of contents, the menu screen and its main loop, the
// key commands, the mouse, the exit confirmation and the display-mode switch.
// The list window is (2,17)-(77,23); row r shows entry element + (r - posy).
#pragma once

#include <cstdint>

#include "platform/console/console.h"

enum { TABLE_ENTRIES = 21, TABLE_ENTRY_SIZE = 77 };
extern const char tableau[TABLE_ENTRIES][TABLE_ENTRY_SIZE];

extern int16_t Sortie;        // nonzero: the main loop ends after this pass
extern int16_t DoubleClic;    // the latest new left press completed a double click
extern int16_t Bouton;        // the button word of the previous mouse poll
extern int32_t LastClicTime;  // clock ticks of the previous new press

// Draws the menu screen and runs the main loop until Sortie is set.
void MenuPrincipal(uint16_t mouse);

// The menu command for key code `choix` on the selection (`pos` is the
// highlighted entry, `posy` its row).
void TraiterChoix(int16_t choix, int16_t& pos, int16_t& posy);

// Polls the mouse: reports its cell in `pos`, selects a clicked row, records
// a double click and scrolls while a button is held on a list arrow.
void GetMousePos(souris& pos, int16_t& element, int16_t& posy);

// The two commands that draw over the whole menu (Esc and Tab).
void ConfirmerSortie(int16_t couleur, unsigned char* texte);
void ChangerMode(unsigned char* texte);

// Writes entry `k` at row `row` in colour `color`, from column 2.
void EcrireEntree(int k, int row, int color);
