// SPDX-License-Identifier: GPL-2.0-or-later
// Glyph choice: code page 437 shown as Unicode where the locale is UTF-8,
// else as the terminal's line-drawing characters and ASCII.
#include "platform/console/glyphs.h"
#include "platform/terminal/writer/writer_internal.h"

namespace screen_writer {

Glyph glyph_of(const TerminalCaps& caps, unsigned char byte) {
  Glyph g{};
  if (caps.utf8) {
    std::string s;
    utf8_append(s, cp437_unicode[byte]);
    g.length = int(s.size());
    std::memcpy(g.bytes, s.data(), s.size());
    return g;
  }
  g.length = 1;
  char letter = cp437_line_drawing[byte];
  if (letter == ' ') {
    g.bytes[0] = cp437_ascii[byte];
  } else if (caps.acs[int(letter)] != 0 && !caps.smacs.empty()) {
    g.bytes[0] = caps.acs[int(letter)];
    g.acs = true;
  } else {
    g.bytes[0] = cp437_line_drawing_ascii[byte];
  }
  return g;
}

// The glyph shows as a plain space, which an erase also leaves.
bool is_space(const TerminalCaps& caps, unsigned char byte) {
  return caps.utf8 ? cp437_unicode[byte] == U' ' : glyph_of(caps, byte).bytes[0] == ' ';
}

}  // namespace screen_writer
