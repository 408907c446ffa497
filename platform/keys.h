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
};
