// SPDX-License-Identifier: GPL-2.0-or-later
// The display mode and the choice of picture it makes.
#include <cstring>

#include "screens/images.h"

char mode[6] = "ascii";

bool mode_is_ansi() {
  return std::strcmp(mode, "ansi ") == 0;
}

const unsigned char* image_menu() {
  return mode_is_ansi() ? QUOX2ANS : QUOX2ASC;
}

const unsigned char* image_viewer() {
  return mode_is_ansi() ? VIEWANS : VIEWASC;
}
