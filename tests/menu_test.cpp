// SPDX-License-Identifier: GPL-2.0-or-later
// The menu through the real routines on the scripted device: the first
// drawing, the highlight and the scrolling list, opening articles by key and
// by double click, the mouse, the exit box and the display-mode switch.
#include "menu/menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/console/console_model.h"
#include "platform/console/keys.h"
#include "screens/images.h"
#include "tests/fixtures.h"
#include "tests/scripted_device.h"
#include "viewer/article.h"

namespace {

const int LEFT = 1, RIGHT = 2;

// Milliseconds at which the 18.2 Hz clock shows `ticks`.
int64_t at_tick(int ticks) {
  return (int64_t(ticks) * 65536000 + 1193181) / 1193182;
}

class Menu : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::vector<std::string>> articles;
    for (int n = 1; n <= 21; n++) articles.push_back({"article " + std::to_string(n)});
    folder.write(data_file(articles));
    routines_start_afresh();
    delay(700);  // the start-up banner's pause comes first
  }
  void TearDown() override {
    if (fquox2 != nullptr) std::fclose(fquox2);
    fquox2 = nullptr;
  }

  // Runs the menu until it ends (true) or the script is used up (false).
  bool run(uint16_t mouse = 1) {
    try {
      MenuPrincipal(mouse);
      return true;
    } catch (ScriptEnded&) {
      return false;
    }
  }
  DataFolder folder;
};

// The list as shown: "first-last, highlight E on row R".
std::string list() {
  int first = -1, last = -1, lit = -1, lit_row = -1, lit_count = 0;
  for (int row = 17; row <= 23; row++) {
    int entry = -1;
    for (int k = 0; k < TABLE_ENTRIES; k++)
      if (screen_text(row, 2, 76) == tableau[k]) entry = k;
    if (entry < 0) return "row " + std::to_string(row) + " holds no entry";
    if (first < 0) first = entry;
    if (last >= 0 && entry != last + 1) return "rows not consecutive";
    last = entry;
    std::string colours = screen_colours(row, 2, 76);
    std::string white, grey;
    for (int i = 0; i < 75; i++) white += "0F", grey += "07";
    if (colours == white) {
      lit = entry;
      lit_row = row;
      lit_count++;
    } else if (colours != grey) {
      return "row " + std::to_string(row) + " has mixed colours";
    }
  }
  if (lit_count != 1) return std::to_string(lit_count) + " rows highlighted";
  return std::to_string(first) + "-" + std::to_string(last) + ", highlight " + std::to_string(lit) +
         " on row " + std::to_string(lit_row);
}

bool in_viewer() {
  return rtrim(screen_text(9, 1, 77)).rfind("article ", 0) == 0;
}
std::string viewed() {
  return rtrim(screen_text(9, 1, 77));
}

TEST_F(Menu, FirstDrawing) {
  EXPECT_FALSE(run(1));
  EXPECT_EQ(list(), "0-6, highlight 0 on row 17");
  EXPECT_EQ(screen_text(25, 24, 26), "yes");
  EXPECT_EQ(screen_colours(25, 24, 26), "0F0F0F");
  EXPECT_EQ(console.mouse_counter, 0);  // the mouse cursor is shown
  for (int row : {1, 2, 16, 24}) {
    int at = cell_offset(1, row);
    EXPECT_EQ(0, std::memcmp(&screen_bytes()[at], QUOX2ASC + at, 160)) << row;
  }
}

TEST_F(Menu, FirstDrawingWithoutAMouse) {
  EXPECT_FALSE(run(0));
  EXPECT_EQ(screen_text(25, 24, 26), "no ");
  EXPECT_EQ(screen_colours(25, 24, 25), "0F0F");
  EXPECT_EQ(console.mouse_counter, -1);
}

TEST_F(Menu, FirstDrawingInAnsiMode) {
  std::strcpy(mode, "ansi ");
  EXPECT_FALSE(run());
  EXPECT_EQ(list(), "0-6, highlight 0 on row 17");
  EXPECT_EQ(0, std::memcmp(&screen_bytes()[cell_offset(1, 2)], QUOX2ANS + cell_offset(1, 2), 160));
}

TEST_F(Menu, HighlightMovesAndTheListScrolls) {
  const struct {
    std::vector<uint16_t> keys;
    const char* list;
  } cases[] = {
      {{}, "0-6, highlight 0 on row 17"},
      {{KEY_UP}, "0-6, highlight 0 on row 17"},
      {{KEY_DOWN}, "0-6, highlight 1 on row 18"},
      {std::vector<uint16_t>(6, KEY_DOWN), "0-6, highlight 6 on row 23"},
      {std::vector<uint16_t>(7, KEY_DOWN), "1-7, highlight 7 on row 23"},
      {std::vector<uint16_t>(13, KEY_DOWN), "7-13, highlight 13 on row 23"},
      {std::vector<uint16_t>(20, KEY_DOWN), "14-20, highlight 20 on row 23"},
      {std::vector<uint16_t>(25, KEY_DOWN), "14-20, highlight 20 on row 23"},
  };
  for (const auto& c : cases) {
    SetUp();
    script_keys(c.keys);
    EXPECT_FALSE(run());
    EXPECT_EQ(list(), c.list) << c.keys.size() << " keys";
  }
}

TEST_F(Menu, UpScrollsBackFromTheTopRow) {
  script_keys(std::vector<uint16_t>(13, KEY_DOWN));
  script_keys(std::vector<uint16_t>(6, KEY_UP));
  EXPECT_FALSE(run());
  EXPECT_EQ(list(), "7-13, highlight 7 on row 17");
  SetUp();
  script_keys(std::vector<uint16_t>(13, KEY_DOWN));
  script_keys(std::vector<uint16_t>(7, KEY_UP));
  EXPECT_FALSE(run());
  EXPECT_EQ(list(), "6-12, highlight 6 on row 17");
  EXPECT_EQ(screen_char(1, 17), 0xB3);  // the frame stays
  EXPECT_EQ(screen_char(79, 17), 0x18);
}

TEST_F(Menu, KeysOutsideTheTableDoNothing) {
  script_keys({KEY_DOWN});
  EXPECT_FALSE(run());
  std::vector<unsigned char> before = screen_bytes();
  SetUp();
  script_keys({KEY_DOWN, KEY_PGDN, KEY_PGUP, 0x1E61, KEY_F1, 0x4801, 0x0148, 0x1C0A, 0x2D78});
  EXPECT_FALSE(run());
  EXPECT_EQ(screen_bytes(), before);
  EXPECT_EQ(console.mouse_counter, 0);
  EXPECT_EQ(Sortie, 0);
}

TEST_F(Menu, AltXLeavesAtOnce) {
  script_keys({KEY_ALT_X, KEY_DOWN});
  EXPECT_TRUE(run());
  EXPECT_EQ(script_keys_left(), 1);
  EXPECT_EQ(list(), "0-6, highlight 0 on row 17");  // nothing drawn, nothing asked
}

TEST_F(Menu, EnterOpensTheHighlightedArticle) {
  for (int k : {0, 3, 9, 20}) {
    SetUp();
    script_keys(std::vector<uint16_t>(std::size_t(k), KEY_DOWN));
    script_key(KEY_ENTER);
    EXPECT_FALSE(run());
    EXPECT_EQ(viewed(), "article " + std::to_string(k + 1));
  }
}

TEST_F(Menu, TheMenuIsAsBeforeAfterTheViewer) {
  script_keys({KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN});
  EXPECT_FALSE(run());
  std::vector<unsigned char> before = screen_bytes();
  SetUp();
  script_keys({KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN});
  script_keys({KEY_ENTER, KEY_PGDN, KEY_ESC});
  EXPECT_FALSE(run());
  EXPECT_EQ(screen_bytes(), before);
  EXPECT_EQ(list(), "2-8, highlight 8 on row 23");
  EXPECT_EQ(console.mouse_counter, 0);
}

TEST_F(Menu, AClickSelectsTheRow) {
  script_mouse(30, 20, LEFT, 1000);
  script_mouse(30, 20, 0, 1050);
  EXPECT_FALSE(run());
  EXPECT_EQ(list(), "0-6, highlight 3 on row 20");
  EXPECT_EQ(DoubleClic, 0);
}

TEST_F(Menu, ClicksOutsideTheListSelectNothing) {
  const struct {
    int col, row;
  } cells[] = {{1, 20}, {78, 20}, {79, 20}, {80, 20}, {30, 16}, {30, 24}, {30, 25}, {30, 5}};
  for (auto c : cells) {
    SetUp();
    script_keys({KEY_DOWN});
    script_mouse(c.col, c.row, LEFT, 1000);
    script_mouse(c.col, c.row, 0, 1050);
    EXPECT_FALSE(run());
    EXPECT_EQ(list(), "0-6, highlight 1 on row 18") << c.col << "," << c.row;
  }
}

TEST_F(Menu, DoubleClickTiming) {
  const struct {
    int second_press_tick;
    bool opens;
  } cases[] = {{21, true}, {22, false}, {20, true}, {30, false}};
  for (auto c : cases) {
    SetUp();
    script_mouse(30, 21, LEFT, at_tick(18));
    script_mouse(30, 21, 0, at_tick(18) + 20);
    script_mouse(30, 21, LEFT, at_tick(c.second_press_tick));
    script_mouse(30, 21, 0, at_tick(c.second_press_tick) + 20);
    EXPECT_FALSE(run());
    EXPECT_EQ(in_viewer(), c.opens) << "second press at tick " << c.second_press_tick;
    if (c.opens) {
      EXPECT_EQ(viewed(), "article 5");
    } else {
      EXPECT_EQ(list(), "0-6, highlight 4 on row 21");
    }
  }
}

TEST_F(Menu, DoubleClicksOffTheListOpenNothing) {
  const struct {
    int col, row;
  } cells[] = {{1, 17}, {78, 17}, {79, 17}, {79, 23}, {80, 17}, {40, 24}};
  for (auto c : cells) {
    SetUp();
    for (int press : {0, 1}) {
      script_mouse(c.col, c.row, LEFT, 1000 + press * 100);
      script_mouse(c.col, c.row, 0, 1050 + press * 100);
    }
    script_mouse(40, 5, 0, 3000);  // so that the pass of the second press ends
    EXPECT_FALSE(run());
    EXPECT_FALSE(in_viewer()) << c.col << "," << c.row;
    EXPECT_EQ(DoubleClic, 0) << c.col << "," << c.row;
  }
}

TEST_F(Menu, OnlyANewLeftPressCounts) {
  // The right button alone never selects.
  script_mouse(30, 20, RIGHT, 1000);
  script_mouse(30, 20, 0, 1050);
  EXPECT_FALSE(run());
  EXPECT_EQ(list(), "0-6, highlight 0 on row 17");
  // A left press while the right button was down is not new.
  SetUp();
  script_mouse(30, 20, RIGHT, 1000);
  script_mouse(30, 21, RIGHT | LEFT, 1100);
  script_mouse(30, 21, 0, 1200);
  EXPECT_FALSE(run());
  EXPECT_EQ(list(), "0-6, highlight 0 on row 17");
  // A press held over many polls counts once, where it began.
  SetUp();
  script_mouse(30, 19, LEFT, 1000);
  script_mouse(30, 22, LEFT, 1500);
  script_mouse(30, 22, 0, 2000);
  EXPECT_FALSE(run());
  EXPECT_EQ(list(), "0-6, highlight 2 on row 19");
  // Held, the routines poll at every tick of their clock: 18 in the second.
  EXPECT_GE(script_log().presents, 18);
}

TEST_F(Menu, HoldingAnArrowScrollsEvery80ms) {
  script_mouse(79, 23, LEFT, 1000);
  script_mouse(79, 23, 0, 1000 + 80 * 10 + 40);
  EXPECT_FALSE(run());
  int steps = int(std::count(script_log().delays.begin(), script_log().delays.end(), 80u));
  EXPECT_EQ(steps, 11);  // the first step at the press, then one every 80 ms
  EXPECT_EQ(list(), "5-11, highlight 11 on row 23");
  // And back up.
  SetUp();
  script_keys(std::vector<uint16_t>(20, KEY_DOWN));
  script_mouse(79, 17, LEFT, 1000);
  script_mouse(79, 17, 0, 1000 + 80 * 14 + 40);
  EXPECT_FALSE(run());
  EXPECT_EQ(list(), "5-11, highlight 5 on row 17");
}

TEST_F(Menu, SlidingOffTheArrowEndsTheRepeat) {
  script_mouse(79, 23, LEFT, 1000);
  script_mouse(40, 20, LEFT, 1000 + 80 * 3 + 40);  // still held, in the list
  script_mouse(40, 20, 0, 3000);
  EXPECT_FALSE(run());
  EXPECT_EQ(std::count(script_log().delays.begin(), script_log().delays.end(), 80u), 4);
  EXPECT_EQ(list(), "0-6, highlight 4 on row 21");  // four steps down, no selection
}

TEST_F(Menu, AKeyIsHandledBeforeTheDoubleClickInTheSamePass) {
  // The Down key moves the highlight off the double-clicked row: nothing opens.
  // Each look at the input comes a millisecond after the last here, so the
  // key typed just after the press comes in during the pass that shows it.
  script_set_look_cost(1);
  script_mouse(30, 20, LEFT, 1000);
  script_mouse(30, 20, 0, 1020);
  script_mouse(30, 20, LEFT, 1100);
  script_key(KEY_DOWN, 1102);
  script_mouse(30, 20, 0, 1200);
  EXPECT_FALSE(run());
  EXPECT_FALSE(in_viewer());
  EXPECT_EQ(list(), "0-6, highlight 4 on row 21");
}

TEST_F(Menu, ADoubleClickAndAltXInOnePassOpenTheArticleFirst) {
  script_mouse(30, 20, LEFT, 1000);
  script_mouse(30, 20, 0, 1020);
  script_set_look_cost(1);  // as above
  script_mouse(30, 20, LEFT, 1100);
  script_key(KEY_ALT_X, 1102);
  script_key(KEY_ESC, 1150);  // leaves the viewer
  script_mouse(30, 20, 0, 1200);
  EXPECT_TRUE(run());
  EXPECT_EQ(script_keys_left(), 0);  // the viewer took the Esc
  EXPECT_EQ(list(), "0-6, highlight 3 on row 20");
}

TEST_F(Menu, ExitBox) {
  script_key(KEY_ESC);
  EXPECT_FALSE(run());
  EXPECT_EQ(screen_text(11, 20, 59), "╔═─-─────────────────-─────-──────────═╗");
  EXPECT_EQ(screen_text(12, 20, 59), "│ exit quoxmerindal magazine [Y/n] :   │");
  EXPECT_EQ(screen_text(13, 20, 59), "╚═-──────────────────-─────────────--─═╝");
  EXPECT_EQ(screen_colours(12, 20, 23), "07070707");
  EXPECT_EQ(screen_attr(50, 12), 0x0F);
  EXPECT_EQ(screen_attr(51, 12), 0x07);
  EXPECT_EQ(screen_attr(52, 12), 0x0F);
  EXPECT_EQ(screen_attr(59, 12), 0x07);
  EXPECT_EQ(console.cursor_x, 57);
  EXPECT_EQ(console.cursor_y, 12);
  // In ansi mode the frame is dark grey.
  SetUp();
  std::strcpy(mode, "ansi ");
  script_key(KEY_ESC);
  EXPECT_FALSE(run());
  EXPECT_EQ(screen_attr(20, 11), 0x08);
  EXPECT_EQ(screen_attr(59, 12), 0x08);
  EXPECT_EQ(screen_attr(22, 12), 0x07);
}

TEST_F(Menu, ExitConfirmedByLowerCaseYEnterAndAlt2) {
  for (uint16_t answer : std::initializer_list<uint16_t>{0x1579, KEY_ENTER, KEY_ALT_2}) {
    SetUp();
    script_keys({KEY_ESC, answer, KEY_DOWN});
    EXPECT_TRUE(run()) << std::hex << answer;
    EXPECT_EQ(script_keys_left(), 1);
    EXPECT_EQ(screen_char(50, 12), 'Y');  // the box stays
  }
}

TEST_F(Menu, ExitDeclinedRestoresTheScreen) {
  script_keys({KEY_DOWN, KEY_DOWN});
  EXPECT_FALSE(run());
  std::vector<unsigned char> before = screen_bytes();
  for (uint16_t answer : std::initializer_list<uint16_t>{0x1559, 0x316E, KEY_ESC, KEY_F1, KEY_UP}) {
    SetUp();
    script_keys({KEY_DOWN, KEY_DOWN, KEY_ESC, answer});
    EXPECT_FALSE(run()) << std::hex << answer;
    EXPECT_EQ(screen_bytes(), before) << std::hex << answer;
    EXPECT_EQ(Sortie, 0);
  }
}

TEST_F(Menu, TabSwitchesTheDisplayModeWithAReveal) {
  script_keys({KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN});
  EXPECT_FALSE(run());
  std::vector<unsigned char> ascii_screen = screen_bytes();
  std::string ascii_list = list();

  SetUp();
  script_keys({KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_TAB});
  EXPECT_FALSE(run());
  EXPECT_STREQ(mode, "ansi ");
  EXPECT_EQ(list(), ascii_list);
  EXPECT_EQ(0, std::memcmp(&screen_bytes()[0], QUOX2ANS, cell_offset(1, 17)));
  EXPECT_EQ(screen_text(25, 24, 26), "yes");
  EXPECT_EQ(std::count(script_log().delays.begin(), script_log().delays.end(), 35u), 25);
  EXPECT_EQ(console.mouse_counter, 0);

  SetUp();
  script_keys({KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN});
  script_keys({KEY_TAB, KEY_TAB});
  EXPECT_FALSE(run());
  EXPECT_STREQ(mode, "ascii");
  EXPECT_EQ(screen_bytes(), ascii_screen);
}

TEST_F(Menu, TabReportsTheMouseAgain) {
  script_set_mouse_present(false);
  script_key(KEY_TAB);
  EXPECT_FALSE(run(1));
  EXPECT_EQ(screen_text(25, 24, 26), "no ");
  EXPECT_EQ(screen_colours(25, 24, 26), "0F0F0F");
}

// The mouse is polled only by the menu's loop. What it does during the
// exit prompt or the mode reveal is gone when the loop polls again: no
// replay, and no double click out of presses that were far apart.
TEST_F(Menu, ClicksWhileTheMenuDoesNotPollDoNothingLater) {
  const struct {
    const char* name;
    uint16_t key;                 // Esc: the exit prompt; Tab: the reveal
    std::vector<int64_t> clicks;  // presses on row 21, each released 50 ms later
  } cases[] = {
      {"one click during the prompt", KEY_ESC, {1200}},
      {"two clicks a second apart during the prompt", KEY_ESC, {1200, 2200}},
      {"a double click during the prompt", KEY_ESC, {1200, 1300}},
      {"one click during the reveal", KEY_TAB, {1200}},
      {"a double click during the reveal", KEY_TAB, {1200, 1300}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    script_key(c.key, 1000);
    for (int64_t at : c.clicks) {
      script_mouse(30, 21, LEFT, at);
      script_mouse(30, 21, 0, at + 50);
    }
    if (c.key == KEY_ESC) script_key(0x316E, 3000);  // "n"
    EXPECT_FALSE(run());
    EXPECT_FALSE(in_viewer()) << viewed();
    EXPECT_EQ(list(), "0-6, highlight 0 on row 17");
    EXPECT_EQ(DoubleClic, 0);
  }
}

TEST_F(Menu, ADoubleClickThatArrivesAtOnceStillOpens) {
  // All four reports in one read of the terminal.
  for (int buttons : {LEFT, 0, LEFT, 0}) script_mouse(30, 21, buttons, 1000);
  script_key(KEY_ESC, 1500);  // leaves the viewer
  EXPECT_FALSE(run());
  EXPECT_EQ(script_keys_left(), 0) << "the viewer did not open";
  EXPECT_EQ(list(), "0-6, highlight 4 on row 21");
}

TEST_F(Menu, AWheelNotchIsOneUpOrDown) {
  const struct {
    std::vector<bool> notches;  // true: up
    const char* list;
  } cases[] = {
      {{false}, "0-6, highlight 1 on row 18"},
      {{false, false, false}, "0-6, highlight 3 on row 20"},
      {{false, false, true}, "0-6, highlight 1 on row 18"},
      {std::vector<bool>(8, false), "2-8, highlight 8 on row 23"},
  };
  for (const auto& c : cases) {
    SetUp();
    for (bool up : c.notches) script_wheel(up);
    EXPECT_FALSE(run());
    EXPECT_EQ(list(), c.list);
  }
}

}  // namespace
