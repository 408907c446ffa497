// SPDX-License-Identifier: GPL-2.0-or-later
// The article viewer through the real routines on the scripted device:
// what the text window and the status fields show after each command.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/console/console.h"
#include "platform/console/console_model.h"
#include "platform/console/keys.h"
#include "screens/images.h"
#include "tests/fixtures.h"
#include "tests/mapping_count.h"
#include "tests/scripted_device.h"
#include "viewer/article.h"

namespace {

// Runs the viewer on article 1 until the script is used up or it leaves.
// Returns true when it left (Esc or Enter).
bool view(const std::vector<uint16_t>& keys, int debut = 1) {
  script_keys(keys);
  bool left = true;
  try {
    // Passing debut + 1 as `fin` makes the loader stop at the separator that opens the following
    // article.
    EditeurTexte(debut, debut + 1);
  } catch (ScriptEnded&) {
    // ScriptEnded leaves EditeurTexte before it closes the stream and restores the screen. The
    // screen therefore still shows the viewer for the checks, and the stream is closed here.
    left = false;
    if (fquox2 != nullptr) std::fclose(fquox2);
    fquox2 = nullptr;
  }
  return left;
}

// "first-last" of the article lines shown in rows 9 to 23 (numbered
// lines "line N"), checking they are consecutive.
std::string window_lines() {
  int first = 0, last = 0;
  for (int row = 9; row <= 23; row++) {
    std::string text = rtrim(screen_text(row, 1, 77));
    // The first blank row ends the scan, so five lines give "1-5" and an empty window gives "0-0".
    if (text.empty()) break;
    // Skips the five characters of "line " to reach the number.
    int n = std::atoi(text.c_str() + 5);
    if (first == 0) first = n;
    if (last != 0 && n != last + 1) return "not consecutive at row " + std::to_string(row);
    last = n;
  }
  return std::to_string(first) + "-" + std::to_string(last);
}

// "line L of N, page P of Q" as the status row shows them.
std::string status() {
  return screen_text(25, 28, 30) + "/" + screen_text(25, 35, 37) + " " + screen_text(25, 71, 73) +
         "/" + screen_text(25, 77, 79);
}

class Viewer : public ::testing::Test {
 protected:
  void SetUp() override {
    script_reset();
    std::strcpy(mode, "ascii");
  }
  // The one-line second article would raise the line total in the status row if loading ran past
  // article 1.
  void article_of(int lines) { folder.write(data_file({numbered_lines(lines), {"after"}})); }
  DataFolder folder;
};

// One key and what must show after it; key 0 presses nothing and checks the opening screen.
struct Step {
  uint16_t key;
  const char* shown;
  const char* status;
};

// The viewer's position lives inside EditeurTexte and is lost when the script ends, so each step
// replays all the keys so far on a reset device. The keys must not include Esc or Enter, since
// each replay has to end by running out of script.
void walk(const std::vector<Step>& steps) {
  std::vector<uint16_t> keys;
  for (const Step& s : steps) {
    if (s.key) keys.push_back(s.key);
    script_reset();
    EXPECT_FALSE(view(keys));
    EXPECT_EQ(window_lines(), s.shown) << "after " << keys.size() << " keys";
    EXPECT_EQ(status(), s.status) << "after " << keys.size() << " keys";
  }
}

TEST_F(Viewer, AWheelNotchScrollsThreeLines) {
  const struct {
    std::vector<bool> notches;  // true: up
    const char* shown;
    const char* status;
  } cases[] = {
      {{false}, "4-18", " 18/ 40   2/  3"},
      {{false, false}, "7-21", " 21/ 40   2/  3"},
      {{false, false, true}, "4-18", " 18/ 40   2/  3"},
      {{true}, "1-15", " 15/ 40   1/  3"},
      {std::vector<bool>(12, false), "26-40", " 40/ 40   3/  3"},
  };
  article_of(40);
  for (const auto& c : cases) {
    script_reset();
    for (bool up : c.notches) script_wheel(up);
    EXPECT_FALSE(view({}));
    EXPECT_EQ(window_lines(), c.shown) << c.notches.size() << " notches";
    EXPECT_EQ(status(), c.status) << c.notches.size() << " notches";
  }
  script_reset();
  // Only a viewing that really leaves reaches the call that sets the wheel back to one key.
  EXPECT_TRUE(view({KEY_ESC}));
  EXPECT_EQ(console.wheel_keys, 1) << "back in the menu, a notch is one key";
}

TEST_F(Viewer, FortyLinesPageByPage) {
  article_of(40);
  walk({{0, "1-15", " 15/ 40   1/  3"},
        {KEY_PGDN, "2-16", " 16/ 40   2/  3"},
        {KEY_PGDN, "17-31", " 31/ 40   3/  3"},
        {KEY_PGDN, "26-40", " 40/ 40   3/  3"},
        {KEY_PGDN, "26-40", " 40/ 40   3/  3"},
        {KEY_PGUP, "16-30", " 30/ 40   2/  3"},
        {KEY_PGUP, "1-15", " 15/ 40   1/  3"},
        {KEY_PGUP, "1-15", " 15/ 40   1/  3"}});
}

TEST_F(Viewer, ThirtyLinesPageByPage) {
  article_of(30);
  walk({{0, "1-15", " 15/ 30   1/  2"},
        {KEY_PGDN, "2-16", " 16/ 30   2/  2"},
        {KEY_PGDN, "16-30", " 30/ 30   2/  2"},
        {KEY_PGDN, "16-30", " 30/ 30   2/  2"},
        {KEY_PGUP, "1-15", " 15/ 30   1/  2"}});
}

TEST_F(Viewer, LineStepsChangeThePageAtItsEdges) {
  article_of(40);
  walk({{KEY_DOWN, "2-16", " 16/ 40   2/  3"},
        {KEY_UP, "1-15", " 15/ 40   1/  3"},
        {KEY_UP, "1-15", " 15/ 40   1/  3"}});
}

TEST_F(Viewer, SixteenLines) {
  article_of(16);
  walk({{KEY_PGDN, "2-16", " 16/ 16   2/  2"},
        {KEY_PGDN, "2-16", " 16/ 16   2/  2"},
        {KEY_DOWN, "2-16", " 16/ 16   2/  2"},
        {KEY_PGUP, "1-15", " 15/ 16   1/  2"}});
}

TEST_F(Viewer, ShortArticlesNeverMove) {
  for (int lines : {1, 7, 15}) {
    article_of(lines);
    std::string all = "1-" + std::to_string(lines);
    char st[32];
    std::snprintf(st, sizeof st, "%3d/%3d   1/  1", lines, lines);
    walk({{0, all.c_str(), st},
          {KEY_DOWN, all.c_str(), st},
          {KEY_PGDN, all.c_str(), st},
          {KEY_UP, all.c_str(), st},
          {KEY_PGUP, all.c_str(), st}});
  }
}

// After n presses the bottom line is 15n + 1, so the 29th shows 436 on page 30. The 30th moves the
// last 14 lines and the other ten do nothing.
TEST_F(Viewer, FourHundredFiftyLinesPageDownToTheEnd) {
  article_of(500);  // only 450 are loaded
  std::vector<uint16_t> keys(40, KEY_PGDN);
  EXPECT_FALSE(view(keys));
  EXPECT_EQ(window_lines(), "436-450");
  EXPECT_EQ(status(), "450/450  30/ 30");
}

// The line store and the read block are mapped for a viewing only: twenty
// viewings leave none of the viewer's mappings behind, each given back
// whole. Counted at the viewer's own calls (the maps of the whole process
// change with the allocator and valgrind).
TEST_F(Viewer, ViewingsLeaveNothingMapped) {
  article_of(450);
  EXPECT_TRUE(view({KEY_PGDN, KEY_ESC}));
  int made_before = mappings_made();
  // A viewing the script cut short keeps its line store: other tests' stay.
  std::map<void*, std::size_t> held_before = mappings_held();
  for (int i = 0; i < 20; i++) {
    script_reset();
    EXPECT_TRUE(view({KEY_PGDN, KEY_DOWN, KEY_ESC}));
  }
  EXPECT_EQ(mappings_made() - made_before, 40);  // a line store and a read block a viewing
  EXPECT_EQ(mappings_held(), held_before);
}

// The bottom line's number is written only as lines are drawn, so with none its field stays blank.
// The page field still shows its starting value, 1, beside a total of 0.
TEST_F(Viewer, EmptyArticle) {
  folder.write(data_file({{}, {"next"}}));
  for (uint16_t key : std::initializer_list<uint16_t>{0, KEY_DOWN, KEY_PGDN, KEY_UP, KEY_PGUP}) {
    script_reset();
    EXPECT_FALSE(view(key ? std::vector<uint16_t>{key} : std::vector<uint16_t>{}));
    for (int row = 9; row <= 23; row++) EXPECT_EQ(rtrim(screen_text(row, 1, 77)), "") << row;
    EXPECT_EQ(status(), "   /  0   1/  0");
  }
  script_reset();
  EXPECT_TRUE(view({KEY_ENTER}));
}

// No data file is written here. The loader returns with zero totals and a null stream, the loop
// still takes keys, and leaving skips the close.
TEST_F(Viewer, MissingDataFileShowsAnEmptyArticleAndLeaves) {
  EXPECT_FALSE(view({KEY_DOWN}));
  EXPECT_EQ(status(), "   /  0   1/  0");
  script_reset();
  EXPECT_TRUE(view({KEY_ESC}));
  EXPECT_EQ(fquox2, nullptr);
}

TEST_F(Viewer, LinesAreWhiteAndNumbersLightGrey) {
  article_of(3);
  view({});
  // Two hex digits per cell, background then foreground: 0F is white on black, 07 light grey on
  // black.
  EXPECT_EQ(screen_colours(9, 1, 6), "0F0F0F0F0F0F");
  EXPECT_EQ(screen_colours(25, 28, 30), "070707");
  EXPECT_EQ(screen_colours(25, 71, 73), "070707");
}

TEST_F(Viewer, LeavingRestoresTheScreenCellForCellInBothModes) {
  article_of(40);
  for (const char* m : {"ascii", "ansi "}) {
    for (uint16_t leave : {KEY_ESC, KEY_ENTER}) {
      script_reset();
      std::strcpy(mode, m);
      // Every row gets its own letter, so a row put back in the wrong place would show.
      for (int row = 1; row <= 25; row++) {
        textcolor(row % 16);
        textbackground(row % 8);
        gotoxy(1, row);
        // Row 25 stops at 79 characters because writing its last cell would scroll the screen.
        cprintf("%s", std::string(row == 25 ? 79 : 80, char('a' + row)).c_str());
      }
      std::vector<unsigned char> before = screen_bytes();
      EXPECT_TRUE(view({KEY_PGDN, KEY_DOWN, KEY_PGDN, KEY_UP, leave})) << m;
      EXPECT_EQ(screen_bytes(), before) << m;
      EXPECT_EQ(fquox2, nullptr);
    }
  }
}

TEST_F(Viewer, ShowsTheViewerPictureOfTheMode) {
  article_of(1);
  // Only "ansi " with its trailing space selects the ANSI picture; "ansi" gets the ASCII one.
  for (const char* m : {"ascii", "ansi ", "ansi"}) {
    script_reset();
    std::strcpy(mode, m);
    view({});
    const unsigned char* image = std::strcmp(m, "ansi ") == 0 ? VIEWANS : VIEWASC;
    // These rows lie outside the text window and the status row, so the viewer leaves the picture
    // there untouched. A row is 80 cells of two bytes, 160 in all.
    for (int row : {1, 8, 24}) {
      int at = cell_offset(1, row);
      EXPECT_EQ(0, std::memcmp(&screen_bytes()[at], image + at, 160)) << m << " row " << row;
    }
  }
}

// The mouse is read after each step's pause, so steps fall at 0, 35, and so on up to 350 ms, which
// makes 11 before the release at 360.
TEST_F(Viewer, HoldingTheDownArrowScrollsOneLinePerPassWithItsPause) {
  article_of(40);
  script_mouse(79, 23, 1, 0);
  script_mouse(79, 23, 0, 360);
  EXPECT_FALSE(view({}));
  int steps = std::atoi(screen_text(25, 28, 30).c_str()) - 15;
  int pauses = int(std::count(script_log().delays.begin(), script_log().delays.end(), 35u));
  EXPECT_EQ(pauses, steps);
  EXPECT_EQ(int(script_log().delays.size()), steps);
  // The first step at the press, then one every 35 ms while it is held.
  EXPECT_EQ(steps, 11);
  EXPECT_EQ(window_lines(), std::to_string(steps + 1) + "-" + std::to_string(steps + 15));
}

// Sixteen lines lie above the window, more than a 190 ms hold can scroll at 35 ms a step, so the
// top is not reached.
TEST_F(Viewer, HoldingTheUpArrowScrollsBack) {
  article_of(40);
  script_keys({KEY_PGDN, KEY_PGDN});  // lines 17-31
  script_mouse(79, 9, 1, 10);
  script_mouse(79, 9, 0, 200);
  EXPECT_FALSE(view({}));
  int bottom = std::atoi(screen_text(25, 28, 30).c_str());
  EXPECT_LT(bottom, 31);
  EXPECT_EQ(int(script_log().delays.size()), 31 - bottom);
  EXPECT_EQ(window_lines(), std::to_string(bottom - 14) + "-" + std::to_string(bottom));
}

// The pause is part of the line step, which is not run when there is nothing to scroll to.
TEST_F(Viewer, NoPauseWhenTheHeldArrowCannotScroll) {
  article_of(5);
  for (int row : {9, 23}) {
    script_reset();
    script_mouse(79, row, 1, 0);
    script_mouse(79, row, 0, 100);
    EXPECT_FALSE(view({}));
    EXPECT_TRUE(script_log().delays.empty()) << row;
    EXPECT_EQ(window_lines(), "1-5");
  }
}

TEST_F(Viewer, OtherCellsAndButtonsDoNothing) {
  article_of(40);
  const struct {
    // The cells next to the arrows, then the arrows themselves with buttons 2 and 4, whose masks
    // leave the left button's bit 0 clear.
    int col, row, buttons;
  } presses[] = {{79, 10, 1}, {78, 23, 1}, {80, 9, 1}, {79, 23, 2}, {79, 9, 4}, {40, 15, 1}};
  for (auto p : presses) {
    script_reset();
    script_mouse(p.col, p.row, p.buttons, 0);
    script_mouse(p.col, p.row, 0, 100);
    EXPECT_FALSE(view({}));
    EXPECT_EQ(window_lines(), "1-15") << p.col << "," << p.row;
  }
}

// Each pass reads the keyboard first and tests the button second, both into the same command
// variable, so the later one wins.
TEST_F(Viewer, AKeyTypedWhileTheArrowIsHeldIsLost) {
  article_of(40);
  script_mouse(79, 23, 1, 0);
  script_key(KEY_ESC, 50);
  script_mouse(79, 23, 0, 200);
  EXPECT_FALSE(view({}));  // Esc was replaced by the arrow's command
  EXPECT_GT(std::atoi(screen_text(25, 28, 30).c_str()), 15);
}

// Scrolling covers columns 1 to 77 only, so the Z drawn in column 78 of row 9 stays while the rest
// of its line moves away.
TEST_F(Viewer, ALongLineKeepsItsLastCharacterInColumn78WhileScrolling) {
  std::vector<std::string> lines = numbered_lines(20);
  lines[0] = std::string(78, 'Z');
  folder.write(data_file({lines, {}}));
  view({KEY_DOWN, KEY_DOWN});
  EXPECT_EQ(screen_char(78, 9), 'Z');
  EXPECT_EQ(screen_char(77, 9), ' ');
  // 78 characters and a line feed make two lines: the 78, then an empty one
  EXPECT_EQ(rtrim(screen_text(9, 1, 77)), "line 2");
}

// In the first line c overwrites b after the backspace. Escape and byte 1 are drawn as code page
// 437 glyphs, so the title sequence shows as text, and its closing bell is the second one counted.
TEST_F(Viewer, ControlBytesInALine) {
  folder.write(data_file({{"ab\bc\ad", "x\x1by\x01z", "n\x1b]0;title\a"}, {}}));
  view({});
  EXPECT_EQ(rtrim(screen_text(9, 1, 77)), "acd");  // backspace moves back, the bell sounds
  EXPECT_EQ(rtrim(screen_text(10, 1, 77)), "x←y☺z");
  EXPECT_EQ(rtrim(screen_text(11, 1, 77)), "n←]0;title");
  EXPECT_EQ(script_log().bells, 2);
}

}  // namespace
