// SPDX-License-Identifier: GPL-2.0-or-later
// The code page 437 glyph table: every byte shows a printable character,
// none reaches the terminal as a control code, and the table inverts.
#include "platform/console/glyphs.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

bool is_control(char32_t ch) {
  return ch < 0x20 || (ch >= 0x7F && ch < 0xA0);
}

TEST(Glyphs, EveryByteIsPrintable) {
  for (int b = 0; b < 256; b++) {
    char32_t ch = cp437_unicode[b];
    EXPECT_FALSE(is_control(ch)) << "byte " << b;
    EXPECT_FALSE(ch >= 0xD800 && ch <= 0xDFFF) << "byte " << b;
    std::string utf8;
    utf8_append(utf8, ch);
    for (unsigned char c : utf8) EXPECT_FALSE(c < 0x20 || c == 0x7F) << "byte " << b;
  }
}

TEST(Glyphs, KnownGlyphs) {
  const struct {
    int byte;
    char32_t ch;
  } cases[] = {{0x00, U' '}, {0x01, U'☺'}, {0x07, U'•'}, {0x08, U'◘'}, {0x09, U'○'}, {0x0A, U'◙'},
               {0x0D, U'♪'}, {0x18, U'↑'}, {0x19, U'↓'}, {0x1A, U'→'}, {0x1B, U'←'}, {0x41, U'A'},
               {0x7F, U'⌂'}, {0x82, U'é'}, {0xB0, U'░'}, {0xB3, U'│'}, {0xC4, U'─'}, {0xC9, U'╔'},
               {0xCD, U'═'}, {0xDB, U'█'}, {0xDF, U'▀'}, {0xED, U'φ'}, {0xF9, U'∙'}, {0xFA, U'·'},
               {0xFD, U'²'}, {0xFE, U'■'}};
  for (auto c : cases) EXPECT_EQ(cp437_unicode[c.byte], c.ch) << c.byte;
}

TEST(Glyphs, TableInverts) {
  for (int b = 1; b < 256; b++) EXPECT_EQ(cp437_from_unicode(cp437_unicode[b]), b) << b;
  EXPECT_EQ(cp437_from_unicode(U' '), 0x20);
  EXPECT_EQ(cp437_from_unicode(U'€'), -1);
  EXPECT_EQ(cp437_from_unicode(U'\t'), -1);
}

TEST(Glyphs, Utf8RoundTripAndBadForms) {
  for (int b = 0; b < 256; b++) {
    std::string s;
    utf8_append(s, cp437_unicode[b]);
    char32_t ch = 0;
    EXPECT_EQ(utf8_decode(reinterpret_cast<const unsigned char*>(s.data()), s.size(), &ch),
              int(s.size()));
    EXPECT_EQ(ch, cp437_unicode[b]);
    if (s.size() > 1) {  // a cut character needs more
      EXPECT_EQ(utf8_decode(reinterpret_cast<const unsigned char*>(s.data()), s.size() - 1, &ch),
                0);
    }
  }
  const char* bad[] = {"\x80",         "\xC0\xAF",         "\xE0\x80\xAF",
                       "\xED\xA0\x80", "\xF5\x80\x80\x80", "\xC3\x28"};
  for (const char* s : bad) {
    char32_t ch;
    EXPECT_EQ(utf8_decode(reinterpret_cast<const unsigned char*>(s), std::strlen(s), &ch), -1) << s;
  }
}

// Without Unicode every byte still shows as one printable character, and a
// line-drawing letter is one the VT100 set has, with an ASCII stand-in.
TEST(Glyphs, TheFallbacksArePrintableAndTheLettersAreTheVt100Set) {
  const std::string vt100 = "+,-.0`afghijklmnopqrstuvwxyz{|}~";
  int letters = 0;
  for (int b = 0; b < 256; b++) {
    EXPECT_GE(cp437_ascii[b], 0x20) << b;
    EXPECT_LT(cp437_ascii[b], 0x7F) << b;
    char letter = cp437_line_drawing[b];
    if (letter == ' ') {
      EXPECT_EQ(cp437_line_drawing_ascii[b], ' ') << b;
      continue;
    }
    letters++;
    EXPECT_NE(vt100.find(letter), std::string::npos) << b << ": " << letter;
    EXPECT_GT(cp437_line_drawing_ascii[b], 0x20) << b;
    EXPECT_LT(cp437_line_drawing_ascii[b], 0x7F) << b;
  }
  // The box-drawing block, the shades and blocks, the arrows and a few signs.
  EXPECT_EQ(letters, 66);
  EXPECT_EQ(cp437_line_drawing[0xC4], 'q');
  EXPECT_EQ(cp437_line_drawing_ascii[0xC4], '-');
  EXPECT_EQ(cp437_line_drawing[0xBA], 'x');
  EXPECT_EQ(cp437_line_drawing_ascii[0xC9], '+');
}

}  // namespace
