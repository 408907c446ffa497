// SPDX-License-Identifier: GPL-2.0-or-later
// Code page 437 glyphs: the picture each byte of a cell shows, as Unicode.
// Bytes 0x01-0x1F and 0x7F have graphic forms; 0x00 shows blank. No entry is
// a control character, so no cell byte can reach the terminal as a command.
#pragma once

#include <cstddef>
#include <string>

extern const char32_t cp437_unicode[256];

// Where the terminal shows no Unicode (a locale that is not UTF-8): each
// byte's VT100 line-drawing letter (' ' for none), the ASCII a byte with a
// letter shows as where the terminal lacks that set, and the ASCII for the
// bytes without one.
extern const char cp437_line_drawing[257];
extern const char cp437_line_drawing_ascii[257];
extern const char cp437_ascii[257];

// The byte whose glyph is `ch`, or -1 when code page 437 has none.
int cp437_from_unicode(char32_t ch);

// Appends the UTF-8 form of `ch` to `out`.
void utf8_append(std::string& out, char32_t ch);

// Decodes one UTF-8 character from s[0..len): returns its length (1 to 4) and
// sets *ch, 0 when the bytes so far are an incomplete character, or -1 when
// they can never form one.
int utf8_decode(const unsigned char* s, std::size_t len, char32_t* ch);
