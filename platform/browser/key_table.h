// SPDX-License-Identifier: GPL-2.0-or-later
// Every key of the PC keyboard with the codes the keyboard BIOS gives for
// it, plain, with Shift, with Ctrl and with Alt (0: the BIOS gives none).
// Keys are named as a web page's KeyboardEvent.code names them; the page's
// key map is written from this table at build time (make_page).
//
// A key that types a character gives its scan code and the character; the
// page keeps the scan code and takes the character from the layout in use,
// so the characters here are those of a US keyboard.
#pragma once

#include <cstdint>

#include "platform/console/keys.h"

struct PcKey {
  const char* code;  // KeyboardEvent.code
  uint16_t plain, shift, ctrl, alt;
};

constexpr uint16_t pc_key(uint8_t scan, uint8_t ch) {
  return uint16_t(scan << 8 | ch);
}

// A letter: Ctrl gives its control character, Alt the scan code alone.
constexpr PcKey pc_letter(const char* code, uint8_t scan, char lower) {
  return {code, pc_key(scan, uint8_t(lower)), pc_key(scan, uint8_t(lower - 'a' + 'A')),
          pc_key(scan, uint8_t(lower - 'a' + 1)), pc_key(scan, 0)};
}

// F1 to F10, one scan code apart in each column.
constexpr PcKey pc_function(const char* code, int n) {
  return {code, uint16_t(KEY_F1 + (n - 1) * 0x100), uint16_t(KEY_SHIFT_F1 + (n - 1) * 0x100),
          uint16_t(KEY_CTRL_F1 + (n - 1) * 0x100), uint16_t(KEY_ALT_F1 + (n - 1) * 0x100)};
}

inline constexpr PcKey pc_key_table[] = {
    {"Escape", KEY_ESC, KEY_ESC, KEY_ESC, KEY_ALT_ESC},
    {"Digit1", pc_key(0x02, '1'), pc_key(0x02, '!'), 0, 0x7800},
    {"Digit2", pc_key(0x03, '2'), pc_key(0x03, '@'), 0x0300, KEY_ALT_2},
    {"Digit3", pc_key(0x04, '3'), pc_key(0x04, '#'), 0, 0x7A00},
    {"Digit4", pc_key(0x05, '4'), pc_key(0x05, '$'), 0, 0x7B00},
    {"Digit5", pc_key(0x06, '5'), pc_key(0x06, '%'), 0, 0x7C00},
    {"Digit6", pc_key(0x07, '6'), pc_key(0x07, '^'), pc_key(0x07, 0x1E), 0x7D00},
    {"Digit7", pc_key(0x08, '7'), pc_key(0x08, '&'), 0, 0x7E00},
    {"Digit8", pc_key(0x09, '8'), pc_key(0x09, '*'), 0, 0x7F00},
    {"Digit9", pc_key(0x0A, '9'), pc_key(0x0A, '('), 0, 0x8000},
    {"Digit0", pc_key(0x0B, '0'), pc_key(0x0B, ')'), 0, 0x8100},
    {"Minus", pc_key(0x0C, '-'), pc_key(0x0C, '_'), pc_key(0x0C, 0x1F), 0x8200},
    {"Equal", pc_key(0x0D, '='), pc_key(0x0D, '+'), 0, 0x8300},
    {"Backspace", KEY_BACKSPACE, KEY_BACKSPACE, pc_key(0x0E, 0x7F), KEY_ALT_BACKSPACE},
    {"Tab", KEY_TAB, KEY_SHIFT_TAB, 0x9400, KEY_ALT_TAB},
    pc_letter("KeyQ", 0x10, 'q'),
    pc_letter("KeyW", 0x11, 'w'),
    pc_letter("KeyE", 0x12, 'e'),
    pc_letter("KeyR", 0x13, 'r'),
    pc_letter("KeyT", 0x14, 't'),
    pc_letter("KeyY", 0x15, 'y'),
    pc_letter("KeyU", 0x16, 'u'),
    pc_letter("KeyI", 0x17, 'i'),
    pc_letter("KeyO", 0x18, 'o'),
    pc_letter("KeyP", 0x19, 'p'),
    {"BracketLeft", pc_key(0x1A, '['), pc_key(0x1A, '{'), pc_key(0x1A, 0x1B), 0x1A00},
    {"BracketRight", pc_key(0x1B, ']'), pc_key(0x1B, '}'), pc_key(0x1B, 0x1D), 0x1B00},
    {"Enter", KEY_ENTER, KEY_ENTER, KEY_CTRL_ENTER, KEY_ALT_ENTER},
    pc_letter("KeyA", 0x1E, 'a'),
    pc_letter("KeyS", 0x1F, 's'),
    pc_letter("KeyD", 0x20, 'd'),
    pc_letter("KeyF", 0x21, 'f'),
    pc_letter("KeyG", 0x22, 'g'),
    pc_letter("KeyH", 0x23, 'h'),
    pc_letter("KeyJ", 0x24, 'j'),
    pc_letter("KeyK", 0x25, 'k'),
    pc_letter("KeyL", 0x26, 'l'),
    {"Semicolon", pc_key(0x27, ';'), pc_key(0x27, ':'), 0, 0x2700},
    {"Quote", pc_key(0x28, '\''), pc_key(0x28, '"'), 0, 0x2800},
    {"Backquote", pc_key(0x29, '`'), pc_key(0x29, '~'), 0, 0x2900},
    {"Backslash", pc_key(0x2B, '\\'), pc_key(0x2B, '|'), pc_key(0x2B, 0x1C), 0x2B00},
    {"IntlBackslash", pc_key(0x56, '\\'), pc_key(0x56, '|'), 0, 0},
    pc_letter("KeyZ", 0x2C, 'z'),
    pc_letter("KeyX", 0x2D, 'x'),
    pc_letter("KeyC", 0x2E, 'c'),
    pc_letter("KeyV", 0x2F, 'v'),
    pc_letter("KeyB", 0x30, 'b'),
    pc_letter("KeyN", 0x31, 'n'),
    pc_letter("KeyM", 0x32, 'm'),
    {"Comma", pc_key(0x33, ','), pc_key(0x33, '<'), 0, 0x3300},
    {"Period", pc_key(0x34, '.'), pc_key(0x34, '>'), 0, 0x3400},
    {"Slash", pc_key(0x35, '/'), pc_key(0x35, '?'), 0, 0x3500},
    {"Space", KEY_SPACE, KEY_SPACE, KEY_SPACE, KEY_SPACE},
    pc_function("F1", 1),
    pc_function("F2", 2),
    pc_function("F3", 3),
    pc_function("F4", 4),
    pc_function("F5", 5),
    pc_function("F6", 6),
    pc_function("F7", 7),
    pc_function("F8", 8),
    pc_function("F9", 9),
    pc_function("F10", 10),
    {"F11", KEY_F11, KEY_SHIFT_F11, KEY_CTRL_F11, KEY_ALT_F11},
    {"F12", KEY_F12, KEY_SHIFT_F12, KEY_CTRL_F12, KEY_ALT_F12},
    // The grey keys between the letters and the keypad.
    {"Home", KEY_HOME, KEY_HOME, KEY_CTRL_HOME, KEY_ALT_HOME},
    {"ArrowUp", KEY_UP, KEY_UP, KEY_CTRL_UP, KEY_ALT_UP},
    {"PageUp", KEY_PGUP, KEY_PGUP, KEY_CTRL_PGUP, KEY_ALT_PGUP},
    {"ArrowLeft", KEY_LEFT, KEY_LEFT, KEY_CTRL_LEFT, KEY_ALT_LEFT},
    {"ArrowRight", KEY_RIGHT, KEY_RIGHT, KEY_CTRL_RIGHT, KEY_ALT_RIGHT},
    {"End", KEY_END, KEY_END, KEY_CTRL_END, KEY_ALT_END},
    {"ArrowDown", KEY_DOWN, KEY_DOWN, KEY_CTRL_DOWN, KEY_ALT_DOWN},
    {"PageDown", KEY_PGDN, KEY_PGDN, KEY_CTRL_PGDN, KEY_ALT_PGDN},
    {"Insert", KEY_INS, KEY_INS, KEY_CTRL_INS, KEY_ALT_INS},
    {"Delete", KEY_DEL, KEY_DEL, KEY_CTRL_DEL, KEY_ALT_DEL},
    // The keypad, Num Lock off; with it on the key types its digit, which
    // the page joins to the scan code as for any character.
    {"Numpad7", KEY_HOME, KEY_HOME, KEY_CTRL_HOME, 0},
    {"Numpad8", KEY_UP, KEY_UP, KEY_CTRL_UP, 0},
    {"Numpad9", KEY_PGUP, KEY_PGUP, KEY_CTRL_PGUP, 0},
    {"Numpad4", KEY_LEFT, KEY_LEFT, KEY_CTRL_LEFT, 0},
    {"Numpad5", KEY_CENTER, KEY_CENTER, KEY_CTRL_CENTER, 0},
    {"Numpad6", KEY_RIGHT, KEY_RIGHT, KEY_CTRL_RIGHT, 0},
    {"Numpad1", KEY_END, KEY_END, KEY_CTRL_END, 0},
    {"Numpad2", KEY_DOWN, KEY_DOWN, KEY_CTRL_DOWN, 0},
    {"Numpad3", KEY_PGDN, KEY_PGDN, KEY_CTRL_PGDN, 0},
    {"Numpad0", KEY_INS, KEY_INS, KEY_CTRL_INS, 0},
    {"NumpadDecimal", KEY_DEL, KEY_DEL, KEY_CTRL_DEL, 0},
    {"NumpadDivide", pc_key(0x35, '/'), pc_key(0x35, '/'), 0x9500, 0xA400},
    {"NumpadMultiply", pc_key(0x37, '*'), pc_key(0x37, '*'), 0x9600, 0x3700},
    {"NumpadSubtract", pc_key(0x4A, '-'), pc_key(0x4A, '-'), 0x8E00, 0x4A00},
    {"NumpadAdd", pc_key(0x4E, '+'), pc_key(0x4E, '+'), 0x9000, 0x4E00},
    {"NumpadEnter", KEY_ENTER, KEY_ENTER, KEY_CTRL_ENTER, 0xA600},
};
