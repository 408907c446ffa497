// SPDX-License-Identifier: GPL-2.0-or-later
// What the routines say they show (console_shows), through a whole session
// of the real program on the scripted device: each screen told as it is
// entered, with its selection or line, and told only once the screen shows it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "menu/menu.h"
#include "platform/console/console.h"
#include "platform/console/keys.h"
#include "screens/images.h"
#include "shell/shell.h"
#include "tests/fixtures.h"
#include "tests/scripted_device.h"

namespace {

const int kStep = 1000;  // ms between two steps: longer than the mode switch's reveal

std::string describe(const ScriptShown& s) {
  switch (s.screen) {
    case SHOWS_MENU:
      return "menu " + std::to_string(s.number) + " row " + std::to_string(s.place);
    case SHOWS_ARTICLE:
      return "article " + std::to_string(s.number) + " line " + std::to_string(s.place);
    case SHOWS_EXIT_QUESTION:
      return "exit";
    case SHOWS_MODE_SWITCH:
      return "mode";
    case SHOWS_CLOSING:
      return "closing";
  }
  return "unknown " + std::to_string(s.screen);
}

// Columns [first, last] of row `row` of a recorded screen, and their attributes.
std::string text_of(const ScriptShown& s, int row, int first, int last) {
  std::string text;
  for (int col = first; col <= last; col++) text += s.cells[2 * ((row - 1) * 80 + col - 1)];
  return text;
}
bool all_white(const ScriptShown& s, int row, int first, int last) {
  for (int col = first; col <= last; col++)
    if (s.cells[2 * ((row - 1) * 80 + col - 1) + 1] != WHITE) return false;
  return true;
}

// Article n's line k reads "a<n> line <k>".
std::string article_line(int n, int k) {
  return "a" + std::to_string(n) + " line " + std::to_string(k);
}

class Shows : public ::testing::Test {
 protected:
  void SetUp() override {
    routines_start_afresh();
    std::vector<std::vector<std::string>> articles;
    for (int n = 1; n <= TABLE_ENTRIES; n++) {
      articles.emplace_back();
      for (int k = 1; k <= 40; k++) articles.back().push_back(article_line(n, k));
    }
    folder.write(data_file(articles));
  }
  void run() {
    char name[] = "quox2";
    char* argv[] = {name, nullptr};
    try {
      quox2_main(1, argv);
    } catch (ScriptEnded&) {
    }
  }
  DataFolder folder;
};

// One step of a session: its input at step k's time, then the last state told
// before the next step, and one told on the way there (or none).
struct Step {
  const char* what;
  uint16_t key;           // 0: the mouse instead
  int click_row, clicks;  // a left click (or two, a double click) in the list
  const char* after;
  const char* on_the_way;
};

const Step kSession[] = {
    {"the menu drawn", 0, 0, 0, "menu 1 row 17", nullptr},
    {"Down", KEY_DOWN, 0, 0, "menu 2 row 18", nullptr},
    {"Enter", KEY_ENTER, 0, 0, "article 2 line 15", nullptr},
    {"Down in the viewer", KEY_DOWN, 0, 0, "article 2 line 16", nullptr},
    {"PgDn", KEY_PGDN, 0, 0, "article 2 line 31", "article 2 line 24"},
    {"Esc back to the menu", KEY_ESC, 0, 0, "menu 2 row 18", nullptr},
    {"a click on row 21", 0, 21, 1, "menu 5 row 21", nullptr},
    {"a double click on it", 0, 21, 2, "article 5 line 15", nullptr},
    {"Enter leaves the viewer", KEY_ENTER, 0, 0, "menu 5 row 21", nullptr},
    {"Up", KEY_UP, 0, 0, "menu 4 row 20", nullptr},
    {"Tab", KEY_TAB, 0, 0, "menu 4 row 20", "mode"},
    {"Esc", KEY_ESC, 0, 0, "exit", nullptr},
    {"n declines", 0x316E, 0, 0, "menu 4 row 20", nullptr},
    {"Esc", KEY_ESC, 0, 0, "exit", nullptr},
    {"y leaves", 0x1579, 0, 0, "closing", nullptr},
};
const int kSteps = int(sizeof kSession / sizeof kSession[0]);

int64_t step_time(int k) {
  return int64_t(k) * kStep;
}

void script_session() {
  for (int k = 1; k < kSteps; k++) {
    const Step& s = kSession[k];
    int64_t at = step_time(k);
    if (s.key) {
      script_key(s.key, at);
      continue;
    }
    for (int c = 0; c < s.clicks; c++) {
      script_mouse(10, s.click_row, 1, at + 40 * c);
      script_mouse(10, s.click_row, 0, at + 40 * c + 20);
    }
  }
}

TEST_F(Shows, EachScreenIsToldAsTheRoutinesEnterIt) {
  script_session();
  run();
  const std::vector<ScriptShown>& shown = script_log().shown;
  ASSERT_FALSE(shown.empty());
  std::size_t i = 0;
  for (int k = 0; k < kSteps; k++) {
    std::string last, passed;
    bool on_the_way = kSession[k].on_the_way == nullptr;
    for (; i < shown.size() && (k + 1 == kSteps || shown[i].at < step_time(k + 1)); i++) {
      EXPECT_GE(shown[i].at, step_time(k)) << kSession[k].what << ": told before its input";
      last = describe(shown[i]);
      if (!on_the_way && last == kSession[k].on_the_way) on_the_way = true;
    }
    EXPECT_EQ(last, kSession[k].after) << kSession[k].what;
    EXPECT_TRUE(on_the_way) << kSession[k].what << ": never told " << kSession[k].on_the_way;
  }
  EXPECT_EQ(i, shown.size());
}

// A state is told once its screen is drawn, so a port that shows the next
// frame with it never shows the one with the other.
TEST_F(Shows, TheScreenToldIsTheScreenDrawn) {
  script_session();
  run();
  int menus = 0, articles = 0, questions = 0, switches = 0, closings = 0;
  for (const ScriptShown& s : script_log().shown) {
    SCOPED_TRACE(describe(s) + " at " + std::to_string(s.at) + " ms");
    if (s.screen == SHOWS_MENU) {
      menus++;
      ASSERT_TRUE(s.number >= 1 && s.number <= TABLE_ENTRIES);
      EXPECT_EQ(text_of(s, s.place, 2, 76), tableau[s.number - 1]);
      EXPECT_TRUE(all_white(s, s.place, 2, 76));
    } else if (s.screen == SHOWS_ARTICLE) {
      articles++;
      // The bottom line's number in the status row, and the line itself at
      // the bottom of the text window.
      EXPECT_EQ(std::stoi(text_of(s, 25, 28, 30)), s.place);
      EXPECT_EQ(rtrim(text_of(s, 9 + (s.place < 15 ? s.place : 15) - 1, 1, 77)),
                article_line(s.number, s.place));
    } else if (s.screen == SHOWS_EXIT_QUESTION) {
      questions++;
      EXPECT_EQ(text_of(s, 12, 22, 55), "exit quoxmerindal magazine [Y/n] :");
    } else if (s.screen == SHOWS_MODE_SWITCH) {
      switches++;
    } else if (s.screen == SHOWS_CLOSING) {
      closings++;
      EXPECT_EQ(rtrim(text_of(s, 1, 1, 80)), TITLE_LINE);
      EXPECT_EQ(rtrim(text_of(s, 2, 1, 80)), "continuing the fine tradition.");
    } else {
      ADD_FAILURE() << "a screen with no name";
    }
  }
  EXPECT_GT(menus, 0);
  EXPECT_GT(articles, 0);
  EXPECT_EQ(questions, 2);
  EXPECT_EQ(switches, 1);
  EXPECT_EQ(closings, 1);
}

// The mode switch is told before its reveal begins, and the menu after the
// reveal's 25 steps of 35 ms.
TEST_F(Shows, TheModeSwitchIsToldForTheWholeReveal) {
  script_key(KEY_TAB, 1000);
  run();
  const std::vector<ScriptShown>& shown = script_log().shown;
  std::size_t at = 0;
  while (at < shown.size() && shown[at].screen != SHOWS_MODE_SWITCH) at++;
  ASSERT_LT(at + 1, shown.size());
  EXPECT_EQ(shown[at].at, 1000);
  EXPECT_EQ(describe(shown[at + 1]), "menu 1 row 17");
  EXPECT_EQ(shown[at + 1].at, 1000 + 25 * 35);
}

// Alt-X and a confirmed exit leave the menu with no menu told after them.
TEST_F(Shows, LeavingToldAsTheClosingAlone) {
  const std::vector<uint16_t> ways[] = {{KEY_ALT_X}, {KEY_ESC, 0x1579}, {KEY_ESC, KEY_ENTER}};
  for (const std::vector<uint16_t>& keys : ways) {
    SetUp();
    for (std::size_t k = 0; k < keys.size(); k++) script_key(keys[k], 1000 * int64_t(k + 1));
    run();
    const std::vector<ScriptShown>& shown = script_log().shown;
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(describe(shown.back()), "closing");
    EXPECT_EQ(describe(shown[shown.size() - 2]), keys.size() == 1 ? "menu 1 row 17" : "exit");
  }
}

}  // namespace
