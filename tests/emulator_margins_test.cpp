// SPDX-License-Identifier: GPL-2.0-or-later
// The test terminal keeps xterm's rules at left and right margins, which
// libvterm 0.1.4 alone does not: the screen writer's checks with margins
// are only as good as these.
#include <gtest/gtest.h>

#include <string>

#include "testing/emulator.h"

namespace {

struct MarginCase {
  const char* what;
  const char* bytes;  // after margins 11-30 are set
  int col, row;       // where the cursor ends
  const char* row_text;
};

TEST(EmulatorMargins, RelativeMovesStopAtTheMarginsAndGlyphsWrapAtTheRightOne) {
  const MarginCase cases[] = {
      {"CUF inside stops at the right margin", "\x1b[5;25H\x1b[20C", 30, 5, ""},
      {"CUF beside the margins goes on", "\x1b[5;35H\x1b[5C", 40, 5, ""},
      {"CUB inside stops at the left margin", "\x1b[5;15H\x1b[20D", 11, 5, ""},
      {"CUB left of the margin goes on", "\x1b[5;8H\x1b[3D", 5, 5, ""},
      {"BS at the left margin stays", "\x1b[5;11H\b\b", 11, 5, ""},
      {"CR inside goes to the left margin", "\x1b[5;20H\r", 11, 5, ""},
      {"CR left of the margin goes to the first column", "\x1b[5;5H\r", 1, 5, ""},
      {"a glyph at the right margin waits there", "\x1b[5;29Hab", 30, 5, "ab"},
      {"the next glyph wraps to the left margin", "\x1b[5;29Habc", 12, 6, "ab"},
      {"a colour change does not end the wait", "\x1b[5;30Ha\x1b[31mb", 12, 6, "a"},
      {"a move ends it", "\x1b[5;30Ha\x1b[5;31Hb", 32, 5, "ab"},
      {"beside the margins a line runs to the screen's edge", "\x1b[5;35Habc", 38, 5, "abc"},
      {"the whole width again", "\x1b[s\x1b[5;29Habc", 32, 5, "abc"},
  };
  for (const MarginCase& c : cases) {
    testkit::Emulator term(25, 80, true);
    term.feed("\x1b[?69h\x1b[11;30s");
    term.feed(c.bytes);
    EXPECT_EQ(term.cursor(), (testkit::Pos{c.col, c.row})) << c.what;
    std::string text = term.row_text(5);
    text.erase(0, text.find_first_not_of(' ') == std::string::npos ? text.size()
                                                                   : text.find_first_not_of(' '));
    EXPECT_EQ(text, c.row_text) << c.what;
  }
}

TEST(EmulatorMargins, WithoutModeSixtyNineThereAreNone) {
  testkit::Emulator term(25, 80, true);
  term.feed("\x1b[11;30s\x1b[5;25H\x1b[20C");  // CSI s saves the cursor here
  EXPECT_EQ(term.cursor(), (testkit::Pos{45, 5}));
  term.feed("\x1b[?69h\x1b[11;30s\x1b[?69l\x1b[5;25H\x1b[20C");
  EXPECT_EQ(term.cursor(), (testkit::Pos{45, 5})) << "the mode's end takes the margins";
}

}  // namespace
