// SPDX-License-Identifier: GPL-2.0-or-later
// UTF-8 text made into code page 437 bytes, as the build tools make the
// articles and the pictures: the bytes converted, and where and why it stops.
#include "platform/console/cp437_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/console/glyphs.h"

namespace {

using Fault = Cp437Text::Fault;

struct Cp437Case {
  const char* name;
  std::string text;
  std::string bytes;
  Fault fault;
  char32_t character;
};

void PrintTo(const Cp437Case& c, std::ostream* os) {
  *os << c.name;
}

class Cp437FromUtf8 : public testing::TestWithParam<Cp437Case> {};

TEST_P(Cp437FromUtf8, ConvertsUpToTheFirstFault) {
  const Cp437Case& c = GetParam();
  Cp437Text made = cp437_from_utf8(c.text);
  EXPECT_EQ(made.bytes, c.bytes);
  EXPECT_EQ(made.fault, c.fault);
  EXPECT_EQ(made.character, c.character);
}

INSTANTIATE_TEST_SUITE_P(
    Text, Cp437FromUtf8,
    testing::Values(
        Cp437Case{"empty", "", "", Fault::kNone, 0},
        Cp437Case{"ascii", "A b~", "A b~", Fault::kNone, 0},
        // A box line, a smiley (byte 1), phi (the separator's byte) and a
        // no-break space (byte 0xFF): one byte each.
        Cp437Case{"graphic_forms", "─☺φ\u00A0é", "\xC4\x01\xED\xFF\x82", Fault::kNone, 0},
        Cp437Case{"euro", "ab€cd", "ab", Fault::kNotInCp437, U'€'},
        Cp437Case{"tab", "a\tb", "a", Fault::kNotInCp437, U'\t'},
        Cp437Case{"carriage_return", "x\r", "x", Fault::kNotInCp437, U'\r'},
        Cp437Case{"lone_continuation_byte", "ok\x80zz", "ok", Fault::kBadUtf8, 0},
        Cp437Case{"overlong_slash", "\xC0\xAF", "", Fault::kBadUtf8, 0},
        Cp437Case{"cut_short_at_the_end", "\xE2\x94\x80\xE2\x94", "\xC4", Fault::kBadUtf8, 0}),
    [](const testing::TestParamInfo<Cp437Case>& info) { return std::string(info.param.name); });

// Every glyph of the table comes back as its byte (byte 0 shows blank, as 0x20 does).
TEST(Cp437FromUtf8Table, TakesEveryGlyphBackToItsByte) {
  std::string text, want;
  for (int b = 1; b < 256; b++) {
    utf8_append(text, cp437_unicode[b]);
    want += char(b);
  }
  Cp437Text made = cp437_from_utf8(text);
  EXPECT_EQ(made.fault, Fault::kNone);
  EXPECT_EQ(made.bytes, want);
}

}  // namespace
