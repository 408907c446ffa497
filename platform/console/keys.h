// SPDX-License-Identifier: GPL-2.0-or-later
// PC key codes: scan code * 256 + character, as the keyboard BIOS reports them.
#pragma once

#include <cstdint>

enum : uint16_t {
  KEY_ESC = 0x011B,
  KEY_TAB = 0x0F09,
  KEY_SHIFT_TAB = 0x0F00,
  KEY_BACKSPACE = 0x0E08,
  KEY_ENTER = 0x1C0D,
  KEY_CTRL_ENTER = 0x1C0A,
  KEY_CTRL_L = 0x260C,
  KEY_SPACE = 0x3920,
  KEY_ALT_X = 0x2D00,
  KEY_ALT_2 = 0x7900,
  KEY_F1 = 0x3B00,  // F1 to F10 follow one scan code apart
  KEY_F10 = 0x4400,
  KEY_F11 = 0x8500,
  KEY_F12 = 0x8600,
  KEY_HOME = 0x4700,
  KEY_UP = 0x4800,
  KEY_PGUP = 0x4900,
  KEY_LEFT = 0x4B00,
  KEY_RIGHT = 0x4D00,
  KEY_END = 0x4F00,
  KEY_DOWN = 0x5000,
  KEY_PGDN = 0x5100,
  KEY_INS = 0x5200,
  KEY_DEL = 0x5300,
  KEY_CENTER = 0x4C00,  // keypad 5

  // Alt- and Ctrl- forms the decoder gives
  KEY_ALT_ESC = 0x0100,
  KEY_ALT_BACKSPACE = 0x0E00,
  KEY_ALT_ENTER = 0x1C00,
  KEY_ALT_TAB = 0xA500,
  KEY_SHIFT_F1 = 0x5400,  // Shift-, Ctrl- and Alt-F1 to F10 follow one scan code apart
  KEY_CTRL_F1 = 0x5E00,
  KEY_ALT_F1 = 0x6800,
  KEY_SHIFT_F11 = 0x8700,
  KEY_SHIFT_F12 = 0x8800,
  KEY_CTRL_F11 = 0x8900,
  KEY_CTRL_F12 = 0x8A00,
  KEY_ALT_F11 = 0x8B00,
  KEY_ALT_F12 = 0x8C00,
  KEY_CTRL_LEFT = 0x7300,
  KEY_CTRL_RIGHT = 0x7400,
  KEY_CTRL_END = 0x7500,
  KEY_CTRL_PGDN = 0x7600,
  KEY_CTRL_HOME = 0x7700,
  KEY_CTRL_PGUP = 0x8400,
  KEY_CTRL_UP = 0x8D00,
  KEY_CTRL_CENTER = 0x8F00,
  KEY_CTRL_DOWN = 0x9100,
  KEY_CTRL_INS = 0x9200,
  KEY_CTRL_DEL = 0x9300,
  KEY_ALT_HOME = 0x9700,
  KEY_ALT_UP = 0x9800,
  KEY_ALT_PGUP = 0x9900,
  KEY_ALT_LEFT = 0x9B00,
  KEY_ALT_RIGHT = 0x9D00,
  KEY_ALT_END = 0x9F00,
  KEY_ALT_DOWN = 0xA000,
  KEY_ALT_PGDN = 0xA100,
  KEY_ALT_INS = 0xA200,
  KEY_ALT_DEL = 0xA300,
};
