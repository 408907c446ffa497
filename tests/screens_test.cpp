// SPDX-License-Identifier: GPL-2.0-or-later
// The four built-in screen pictures: every cell that the menu and the viewer
// write into or rely on, the characters and colours each mode's art may use,
// and the choice of picture that the display mode makes.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/console/console_model.h"
#include "platform/console/cp437_text.h"
#include "platform/console/glyphs.h"
#include "screens/images.h"

namespace {

constexpr int kGrey = 0x07, kWhite = 0x0F, kDark = 0x08;
constexpr int kAnsiOnly = -1;  // a cell that the ascii picture leaves to its art

enum Screen { kMenu, kViewer };

struct Image {
  const char* name;
  const unsigned char* bytes;
  Screen screen;
  bool ansi;
};

const Image kImages[] = {
    {"QUOX2ASC", QUOX2ASC, kMenu, false},
    {"QUOX2ANS", QUOX2ANS, kMenu, true},
    {"VIEWASC", VIEWASC, kViewer, false},
    {"VIEWANS", VIEWANS, kViewer, true},
};

int char_at(const Image& image, int col, int row) {
  return image.bytes[cell_offset(col, row)];
}

int attr_at(const Image& image, int col, int row) {
  return image.bytes[cell_offset(col, row) + 1];
}

// The code page 437 bytes of UTF-8 text, which the test strings hold only.
std::vector<int> cp437(const std::string& text) {
  Cp437Text converted = cp437_from_utf8(text);
  EXPECT_EQ(converted.fault, Cp437Text::Fault::kNone) << "a test string: " << text;
  std::vector<int> bytes;
  for (unsigned char byte : converted.bytes) bytes.push_back(byte);
  return bytes;
}

std::set<int> cp437_set(const std::string& text) {
  std::vector<int> bytes = cp437(text);
  return {bytes.begin(), bytes.end()};
}

// A cell byte as the screen shows it, for messages.
std::string glyph(int byte) {
  std::string out;
  utf8_append(out, cp437_unicode[byte & 0xFF]);
  return out;
}

std::string where(const Image& image, int col, int row) {
  return std::string(image.name) + " (" + std::to_string(col) + "," + std::to_string(row) + ")";
}

std::string text_of(const Image& image, int row, int first, int last) {
  std::string out;
  for (int col = first; col <= last; col++) out += glyph(char_at(image, col, row));
  return out;
}

// Fixed text from column `first` of a row, and its attribute in each mode.
struct Span {
  int row;
  int first;
  std::string text;
  int ascii_attr;
  int ansi_attr;
};

std::string blanks(int n) {
  return std::string(n, ' ');
}

// Every fixed cell of the menu pictures but the rules between the marks.
std::vector<Span> menu_spans() {
  std::vector<Span> spans = {
      {16, 1, "╔═", kGrey, kDark},
      {16, 79, "═╗", kGrey, kDark},
      {24, 1, "╚═", kGrey, kDark},
      {24, 79, "═╝", kGrey, kDark},
      {17, 78, "│", kGrey, kDark},
      {17, 79, "↑", kWhite, kGrey},
      {17, 80, "│", kGrey, kDark},
      {18, 78, "└─│", kGrey, kDark},
      {22, 78, "┌─│", kGrey, kDark},
      {23, 78, "│", kGrey, kDark},
      {23, 79, "↓", kWhite, kGrey},
      {23, 80, "│", kGrey, kDark},
      // The status line: labels in grey, values in white, the mouse field blank.
      {25, 1, " mask: ", kGrey, kGrey},
      {25, 8, "default", kWhite, kWhite},
      {25, 15, "  mouse: ", kGrey, kGrey},
      {25, 24, "   ", kGrey, kGrey},
      {25, 27, "  speed: ", kGrey, kGrey},
      {25, 36, "no delay", kWhite, kWhite},
      {25, 44, "  display mode: ", kGrey, kGrey},
      {25, 60, "25 lines", kWhite, kWhite},
      {25, 68, "  ", kGrey, kGrey},
      {25, 80, " ", kGrey, kGrey},
  };
  for (int col : {18, 58, 78}) {
    spans.push_back({16, col, "┬", kGrey, kDark});
    spans.push_back({24, col, "┴", kGrey, kDark});
  }
  for (int row = 17; row <= 23; row++) {
    spans.push_back({row, 1, "│", kGrey, kDark});
    spans.push_back({row, 2, blanks(76), kGrey, kGrey});  // the list window
  }
  for (int row = 19; row <= 21; row++) {
    spans.push_back({row, 78, "  ", kGrey, kGrey});
    spans.push_back({row, 80, "│", kGrey, kDark});
  }
  return spans;
}

const char kViewerStatus[] =
    "↑/↓ to advance line - line     of      pgdn/up to advance page - page     of    ";

// Every fixed cell of the viewer pictures but its rule and its label letters.
std::vector<Span> viewer_spans() {
  std::vector<Span> spans = {
      {8, 78, "┬-┬", kAnsiOnly, kDark}, {9, 78, "│", kGrey, kDark},
      {9, 79, "↑", kWhite, kGrey},      {9, 80, "│", kGrey, kDark},
      {10, 78, "├─┤", kGrey, kDark},    {15, 79, "∙", kGrey, kGrey},
      {22, 78, "├─┤", kGrey, kDark},    {23, 78, "│", kGrey, kDark},
      {23, 79, "↓", kWhite, kGrey},     {23, 80, "│", kGrey, kDark},
      {24, 78, "┴-┴", kGrey, kDark},    {25, 1, kViewerStatus, kGrey, kGrey},
  };
  for (int row = 9; row <= 23; row++) spans.push_back({row, 1, blanks(77), kGrey, kGrey});
  for (int row = 11; row <= 21; row++) {
    spans.push_back({row, 78, "│", kGrey, kDark});
    spans.push_back({row, 80, "│", kGrey, kDark});
  }
  return spans;
}

void check_spans(const Image& image, const std::vector<Span>& spans) {
  for (const Span& span : spans) {
    int attr = image.ansi ? span.ansi_attr : span.ascii_attr;
    if (attr < 0) continue;
    std::vector<int> want = cp437(span.text);
    for (std::size_t i = 0; i < want.size(); i++) {
      int col = span.first + static_cast<int>(i);
      ASSERT_LE(col, 80) << "span of row " << span.row << " runs off the screen";
      EXPECT_EQ(char_at(image, col, span.row), want[i])
          << where(image, col, span.row) << " shows \"" << glyph(char_at(image, col, span.row))
          << "\", not \"" << glyph(want[i]) << "\"";
      EXPECT_EQ(attr_at(image, col, span.row), attr) << where(image, col, span.row);
    }
  }
}

TEST(ScreenImages, MenuFixedCells) {
  for (const Image& image : kImages)
    if (image.screen == kMenu) check_spans(image, menu_spans());
}

TEST(ScreenImages, ViewerFixedCells) {
  for (const Image& image : kImages)
    if (image.screen == kViewer) check_spans(image, viewer_spans());
}

// The pieces of the menu's status line above make up its exact text.
TEST(ScreenImages, MenuStatusLineText) {
  for (const Image& image : kImages) {
    if (image.screen != kMenu) continue;
    EXPECT_EQ(text_of(image, 25, 1, 69),
              " mask: default  mouse:      speed: no delay  display mode: 25 lines  ")
        << image.name;
  }
}

TEST(ScreenImages, ViewerNumberFieldsAreBlank) {
  const int fields[] = {28, 35, 71, 77};
  for (const Image& image : kImages) {
    if (image.screen != kViewer) continue;
    for (int first : fields)
      EXPECT_EQ(text_of(image, 25, first, first + 2), "   ") << where(image, first, 25);
  }
}

// A rule segment: "─" with "-" breaks, light grey in ascii, dark grey in ansi.
struct Rule {
  Screen screen;
  int row, first, last;
};

const Rule kRules[] = {
    {kMenu, 2, 1, 68},   {kMenu, 2, 79, 80},  {kMenu, 16, 3, 17},
    {kMenu, 16, 19, 57}, {kMenu, 16, 59, 77}, {kMenu, 24, 3, 17},
    {kMenu, 24, 19, 57}, {kMenu, 24, 59, 77}, {kViewer, 24, 1, 77},
};

TEST(ScreenImages, RulesAreDashesInTheFrameColour) {
  const int line = cp437("─")[0];
  for (const Image& image : kImages) {
    for (const Rule& rule : kRules) {
      if (rule.screen != image.screen) continue;
      for (int col = rule.first; col <= rule.last; col++) {
        int ch = char_at(image, col, rule.row);
        EXPECT_TRUE(ch == line || ch == '-')
            << where(image, col, rule.row) << " holds \"" << glyph(ch) << "\"";
        EXPECT_EQ(attr_at(image, col, rule.row), image.ansi ? kDark : kGrey)
            << where(image, col, rule.row);
      }
    }
  }
}

// Each rule row is mostly "─", broken by a few "-".
TEST(ScreenImages, RuleRowsHaveAFewBreaks) {
  const struct {
    Screen screen;
    int row;
  } rows[] = {{kMenu, 2}, {kMenu, 16}, {kMenu, 24}, {kViewer, 24}};
  const int line = cp437("─")[0];
  for (const Image& image : kImages) {
    for (const auto& r : rows) {
      if (r.screen != image.screen) continue;
      int lines = 0, breaks = 0;
      for (const Rule& rule : kRules) {
        if (rule.screen != r.screen || rule.row != r.row) continue;
        for (int col = rule.first; col <= rule.last; col++) {
          lines += char_at(image, col, r.row) == line;
          breaks += char_at(image, col, r.row) == '-';
        }
      }
      EXPECT_GE(breaks, 1) << image.name << " row " << r.row;
      EXPECT_GT(lines, 4 * breaks) << image.name << " row " << r.row;
    }
  }
}

TEST(ScreenImages, MenuTitleLine) {
  for (const Image& image : kImages) {
    if (image.screen != kMenu) continue;
    std::string title = text_of(image, 1, 1, 80);
    EXPECT_NE(title.find("quoxmerindal"), std::string::npos) << image.name << ": " << title;
    EXPECT_NE(title.find("full-screen magazine v1.62+"), std::string::npos)
        << image.name << ": " << title;
    for (int col = 1; col <= 80; col++)
      EXPECT_EQ(attr_at(image, col, 1), kGrey) << where(image, col, 1);
  }
}

// The producer's mark at (70,25)-(79,25): the same light grey text in both modes.
TEST(ScreenImages, MenuSignatureMark) {
  std::string ascii = text_of(kImages[0], 25, 70, 79);
  EXPECT_EQ(ascii, text_of(kImages[1], 25, 70, 79));
  EXPECT_NE(ascii, blanks(10));
  for (const Image& image : kImages) {
    if (image.screen != kMenu) continue;
    for (int col = 70; col <= 79; col++)
      EXPECT_EQ(attr_at(image, col, 25), kGrey) << where(image, col, 25);
  }
}

// Column 79 reads a four-letter word, "∙", a six-letter word, in both modes.
TEST(ScreenImages, ViewerVerticalLabel) {
  std::string ascii, ansi;
  for (int row = 11; row <= 21; row++) {
    ascii += glyph(char_at(kImages[2], 79, row));
    ansi += glyph(char_at(kImages[3], 79, row));
  }
  EXPECT_EQ(ascii, ansi);
  for (const Image& image : kImages) {
    if (image.screen != kViewer) continue;
    for (int row = 11; row <= 21; row++) {
      if (row == 15) continue;
      int ch = char_at(image, 79, row);
      EXPECT_TRUE(ch >= 'a' && ch <= 'z')
          << where(image, 79, row) << " holds \"" << glyph(ch) << "\"";
      EXPECT_EQ(attr_at(image, 79, row), kGrey) << where(image, 79, row);
    }
  }
}

// The cells of the logo, row 2's columns 69-78 included for the menu.
bool in_art(const Image& image, int col, int row) {
  if (image.screen == kViewer) return row <= 8 && !(image.ansi && row == 8 && col >= 78);
  return (row >= 3 && row <= 15) || (row == 2 && col >= 69 && col <= 78);
}

std::set<int> art_characters(const Image& image) {
  std::set<int> used;
  for (int row = 1; row <= 25; row++)
    for (int col = 1; col <= 80; col++)
      if (in_art(image, col, row)) used.insert(char_at(image, col, row));
  return used;
}

std::string list(const std::set<int>& bytes) {
  std::string out;
  for (int b : bytes) out += "\"" + glyph(b) + "\" ";
  return out;
}

std::set<int> minus(const std::set<int>& a, const std::set<int>& b) {
  std::set<int> out;
  for (int x : a)
    if (!b.count(x)) out.insert(x);
  return out;
}

TEST(ScreenImages, ArtUsesOnlyItsModesCharacters) {
  const std::string blocks = " ▀▄█▌▐░▒▓";
  const struct {
    const Image& image;
    std::string allowed;
  } cases[] = {
      {kImages[0], " $yu%,.;`'\"²∙"},
      {kImages[1], blocks},
      {kImages[2], " $ySs&,`'\"²"},
      {kImages[3], blocks + "■─-"},  // row 8 carries the rule under the art
  };
  for (const auto& c : cases) {
    std::set<int> extra = minus(art_characters(c.image), cp437_set(c.allowed));
    if (c.image.screen == kViewer && !c.image.ansi) {
      // The ascii viewer may add one punctuation mark of its own.
      ASSERT_LE(extra.size(), 1u) << c.image.name << " uses " << list(extra);
      for (int ch : extra) EXPECT_TRUE(std::ispunct(ch)) << c.image.name << ": " << glyph(ch);
    } else {
      EXPECT_TRUE(extra.empty()) << c.image.name << " uses " << list(extra);
    }
  }
}

// The ascii viewer's logo is cut out of a field of "$".
TEST(ScreenImages, AsciiViewerLogoIsMostlyDollars) {
  int dollars = 0;
  for (int row = 1; row <= 8; row++)
    for (int col = 1; col <= 80; col++) dollars += char_at(kImages[2], col, row) == '$';
  EXPECT_GT(dollars, 8 * 80 / 2);
}

std::set<int> attributes(const Image& image) {
  std::set<int> used;
  for (int i = 1; i < 4000; i += 2) used.insert(image.bytes[i]);
  return used;
}

TEST(ScreenImages, EachPictureUsesItsPalette) {
  const std::set<int> palettes[] = {
      {0x07, 0x0F},
      {0x01, 0x07, 0x08, 0x09, 0x0F, 0x19, 0x79, 0x7F},
      {0x07, 0x0F},
      {0x01, 0x07, 0x08, 0x09, 0x0F, 0x10, 0x19, 0x79, 0x7F},
  };
  for (int i = 0; i < 4; i++) EXPECT_EQ(attributes(kImages[i]), palettes[i]) << kImages[i].name;
}

TEST(ScreenImages, NoCellBlinks) {
  for (const Image& image : kImages)
    for (int attr : attributes(image)) EXPECT_EQ(attr & 0x80, 0) << image.name;
}

// In ascii mode only the arrows and the menu's status values are white.
TEST(ScreenImages, AsciiWhiteCellsAreTheNamedOnes) {
  std::set<std::pair<int, int>> menu = {{79, 17}, {79, 23}}, viewer = {{79, 9}, {79, 23}};
  for (int first : {8, 36, 60})
    for (int col = first; col < first + (first == 8 ? 7 : 8); col++) menu.insert({col, 25});
  for (const Image& image : kImages) {
    if (image.ansi) continue;
    std::set<std::pair<int, int>> white;
    for (int row = 1; row <= 25; row++)
      for (int col = 1; col <= 80; col++)
        if (attr_at(image, col, row) == kWhite) white.insert({col, row});
    EXPECT_EQ(white, image.screen == kMenu ? menu : viewer) << image.name;
  }
}

// In ansi mode every line of a rule, frame or box is dark grey.
TEST(ScreenImages, AnsiLinesAreDarkGrey) {
  const std::set<int> lines = cp437_set("─│┌┐└┘├┤┬┴┼═║╔╗╚╝");
  for (const Image& image : kImages) {
    if (!image.ansi) continue;
    for (int row = 2; row <= 24; row++)
      for (int col = 1; col <= 80; col++) {
        int ch = char_at(image, col, row);
        if (!lines.count(ch) && ch != '-') continue;
        EXPECT_EQ(attr_at(image, col, row), kDark) << where(image, col, row);
      }
  }
}

class DisplayMode : public ::testing::Test {
 protected:
  void TearDown() override { std::strcpy(mode, "ascii"); }
};

// Only the exact five characters "ansi " choose the ansi pictures.
TEST_F(DisplayMode, ChoosesThePictures) {
  const struct {
    const char* value;
    bool ansi;
  } cases[] = {
      {"ansi ", true},  {"ascii", false}, {"ansi", false}, {"ANSI ", false},
      {" ansi", false}, {"ansix", false}, {"", false},
  };
  for (const auto& c : cases) {
    ASSERT_LT(std::strlen(c.value), sizeof mode);
    std::strcpy(mode, c.value);
    EXPECT_EQ(mode_is_ansi(), c.ansi) << "\"" << c.value << "\"";
    EXPECT_EQ(image_menu(), c.ansi ? QUOX2ANS : QUOX2ASC) << "\"" << c.value << "\"";
    EXPECT_EQ(image_viewer(), c.ansi ? VIEWANS : VIEWASC) << "\"" << c.value << "\"";
  }
}

}  // namespace
