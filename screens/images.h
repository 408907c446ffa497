// SPDX-License-Identifier: GPL-2.0-or-later
// The four built-in screen pictures, 80 x 25 cells of (character, attribute),
// row by row, and the display mode that chooses between their variants.
#pragma once

extern const unsigned char QUOX2ASC[4000];  // menu, ascii mode
extern const unsigned char QUOX2ANS[4000];  // menu, ansi mode
extern const unsigned char VIEWASC[4000];   // viewer, ascii mode
extern const unsigned char VIEWANS[4000];   // viewer, ansi mode

// "ascii" or "ansi " (with its trailing blank), NUL-terminated.
extern char mode[6];

// The picture for the current mode: the ansi one only when `mode` is exactly "ansi ".
const unsigned char* image_menu();
const unsigned char* image_viewer();
bool mode_is_ansi();
