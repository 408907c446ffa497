// SPDX-License-Identifier: GPL-2.0-or-later
// Turns the bytes a terminal sends into PC key codes and mouse reports.
// Pure: no I/O and no clock. The caller says, with `flush`, that the short
// wait for the rest of a sequence is over, so a lone Esc can be told from
// the start of an escape sequence without sleeping here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// INPUT_MODE_REPORT: the terminal's answer to a question about one of its
// modes (DECRPM), never a key. INPUT_DEVICE_ATTRIBUTES: its answer to the
// Primary Device Attributes request, which every terminal answers: asked
// after other questions, it says that their answers are all in.
enum InputKind { INPUT_NONE, INPUT_KEY, INPUT_MOUSE, INPUT_MODE_REPORT, INPUT_DEVICE_ATTRIBUTES };
// A wheel notch comes as its own action, with no button.
enum MouseAction { MOUSE_PRESS, MOUSE_RELEASE, MOUSE_MOVE, MOUSE_WHEEL_UP, MOUSE_WHEEL_DOWN };

// Mouse buttons by their bit in the PC button word.
enum { MOUSE_LEFT = 0, MOUSE_RIGHT = 1, MOUSE_MIDDLE = 2, MOUSE_ALL = -1 };

struct InputEvent {
  InputKind kind;
  uint16_t key;        // INPUT_KEY: the PC key code
  MouseAction action;  // INPUT_MOUSE: what happened
  int button;          // INPUT_MOUSE: MOUSE_LEFT, MOUSE_RIGHT, MOUSE_MIDDLE, or MOUSE_ALL
                       // (an X10 release names no button; a move with none held)
  int col, row;        // INPUT_MOUSE: terminal cell, 1-based, at least 1
  int mode, setting;   // INPUT_MODE_REPORT: the private mode and its state
                       // (0 unknown to the terminal, 1 set, 2 reset, 3 and 4 fixed so)
};

// A key string that terminfo gives for this terminal (the Linux console's
// F1, say), with its PC key code.
struct DecoderKeyString {
  std::string bytes;
  uint16_t code;
};

// What the decoder is told of the terminal, passed to every call.
struct DecoderSettings {
  // Whether bytes from 0x80 up are UTF-8, or one byte each in Latin-1. Typed
  // characters outside ASCII become their code page 437 byte with scan code
  // 0, or are dropped when that code page lacks them.
  bool utf8 = true;
  // Tried before the built-in xterm forms, the longest match first.
  std::vector<DecoderKeyString> key_strings;
};

// Adds a key string, or gives an earlier one with the same bytes this code.
void decoder_add_key_string(DecoderSettings& settings, const char* sequence, uint16_t code);

// Decodes the first event in bytes[0..len). Returns the number of bytes it
// used (at least 1) and fills *ev; ev->kind is INPUT_NONE when those bytes
// were dropped (an unknown sequence, garbage, a sideways wheel). Returns 0 when
// the bytes are an unfinished sequence and more may come. With `flush`, it
// never returns 0 for len > 0: what is unfinished is decided now (a lone Esc
// is Esc, Esc and one byte is Alt and that key, anything else is dropped).
std::size_t decode_input(const DecoderSettings& settings, const unsigned char* bytes,
                         std::size_t len, bool flush, InputEvent* ev);
