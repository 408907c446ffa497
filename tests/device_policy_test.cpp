// SPDX-License-Identifier: GPL-2.0-or-later
// The device policy, once for every port, run over the scripted port: when
// the screen is shown, how long a wait lasts, what a held button may do,
// what becomes of mouse changes nobody polled, how delays keep time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/console/console.h"
#include "platform/console/console_model.h"
#include "platform/console/keys.h"
#include "platform/device/port.h"
#include "tests/fixtures.h"
#include "tests/scripted_device.h"
#include "viewer/article.h"

namespace {

const int LEFT = 1;

class DevicePolicy : public ::testing::Test {
 protected:
  void SetUp() override { script_reset(); }
  DataFolder folder;
};

int poll_buttons() {
  REGS regs{};
  regs.ax = 3;
  int86(MOUSE_INTERRUPT, &regs, &regs);
  return regs.bx;
}

// Reads the viewer of a 40-line article until the script ends.
void view_forty_lines(const DataFolder& folder) {
  folder.write(data_file({numbered_lines(40), {"after"}}));
  try {
    EditeurTexte(1, 2);
  } catch (ScriptEnded&) {
    if (fquox2 != nullptr) std::fclose(fquox2);
    fquox2 = nullptr;
  }
}

// 25 steps of 35 ms end 875 ms after the first began, whatever the frames
// between them cost; a pause after a key is counted from the key.
TEST_F(DevicePolicy, DelaysThatFollowEachOtherKeepTime) {
  script_set_present_cost(3);        // a frame takes 3 ms to show
  int64_t start = script_now() + 3;  // the first frame shown
  for (int i = 0; i < 25; i++) {
    gotoxy(1, 1);
    cprintf("%d", i);  // a step's frame
    delay(35);
  }
  EXPECT_EQ(script_now(), start + 875);
  // A key starts a command: its pause is its own, not the chain's next step.
  script_set_present_cost(0);
  int64_t key_at = script_now() + 5;
  script_key('a', key_at);
  EXPECT_EQ(bioskey(0), 'a');
  delay(35);
  EXPECT_EQ(script_now(), key_at + 35);
}

// A pause is for looking at the screen: it is counted from the moment the
// frame is shown, so a slow frame does not shorten it.
TEST_F(DevicePolicy, APauseStandsItsWholeLengthAfterASlowFrame) {
  script_set_present_cost(30);
  gotoxy(1, 1);
  cprintf("banner");
  delay(700);
  EXPECT_EQ(script_now(), 30 + 700);
  ASSERT_EQ(script_log().delay_starts.size(), 1u);
  EXPECT_EQ(script_log().delay_starts[0], 0);
}

// No wait ever begins with a change the screen does not show: not in a
// key's wait, a delay, a held button's tick or the viewer's loop.
TEST_F(DevicePolicy, TheScreenIsShownBeforeEveryWait) {
  script_key(KEY_DOWN, 100);
  script_key(KEY_PGDN, 200);
  script_mouse(79, 23, LEFT, 300);  // held on the down arrow
  script_mouse(79, 23, 0, 500);
  script_mouse(40, 12, LEFT, 600);  // held in the text
  script_mouse(40, 12, 0, 800);
  script_key(KEY_UP, 900);
  view_forty_lines(folder);
  EXPECT_GT(script_log().waits.size(), 10u);
  EXPECT_EQ(script_log().unshown_waits, 0);
}

// With a button held and the routines idle, the device wakes once a tick of
// their clock (the only time a held button can change what they do), never
// spins, and sleeps without limit again once it is let go.
TEST_F(DevicePolicy, AHeldButtonWakesOnceATick) {
  script_mouse(40, 12, LEFT, 1000);
  script_mouse(40, 12, 0, 2000);
  view_forty_lines(folder);
  const std::vector<int64_t>& waits = script_log().waits;
  int ticks =
      int(std::count_if(waits.begin(), waits.end(), [](int64_t w) { return w > 0 && w <= 55; }));
  // 18.2 ticks in the second it was held; the last wait is cut by the release.
  EXPECT_GE(ticks, 18);
  EXPECT_LE(ticks, 19);
  for (int64_t w : waits) EXPECT_TRUE(w == -1 || (w > 0 && w <= 55)) << w;
  EXPECT_EQ(waits.back(), -1);  // let go: nothing to do until input
}

// The first step of a held arrow comes at the press, not a tick later.
TEST_F(DevicePolicy, AHeldArrowStepsAtOnce) {
  script_mouse(79, 23, LEFT, 1000);
  script_mouse(79, 23, 0, 1100);
  view_forty_lines(folder);
  ASSERT_FALSE(script_log().delay_starts.empty());
  EXPECT_EQ(script_log().delay_starts[0], 1000);
}

// A click made while the routines wait without polling the mouse (in a
// delay, or for a key) is not shown to a later poll; one made between two
// polls is shown to the next, even when it is over before it.
TEST_F(DevicePolicy, MouseChangesNobodyPolledAreForgotten) {
  script_mouse(10, 10, LEFT, 10);
  script_mouse(10, 10, 0, 20);
  delay(100);
  EXPECT_EQ(poll_buttons(), 0);

  script_mouse(10, 10, LEFT, 110);
  script_mouse(10, 10, 0, 120);
  script_key('k', 200);
  EXPECT_EQ(bioskey(0), 'k');
  EXPECT_EQ(poll_buttons(), 0);

  script_mouse(10, 10, LEFT, 300);
  script_mouse(10, 10, 0, 300);
  script_key('x', 400);
  EXPECT_FALSE(kbhit());  // wakes at the click, which waits for a poll
  EXPECT_EQ(script_now(), 300);
  EXPECT_EQ(poll_buttons(), LEFT);
  EXPECT_EQ(poll_buttons(), 0);
}

// A flood of keys keeps its newest; a wheel notch is as many arrows as
// the console says at the time it comes.
TEST_F(DevicePolicy, KeysTypedAheadAndWheelNotches) {
  for (int i = 0; i < 100; i++) device_input_key(uint16_t(i));
  EXPECT_EQ(device_keys_queued(), 64);
  EXPECT_EQ(bioskey(0), 36);
  device_policy_reset();

  console_wheel_keys(3);
  device_input_wheel(false);
  EXPECT_EQ(device_keys_queued(), 3);
  for (int i = 0; i < 3; i++) EXPECT_EQ(bioskey(0), KEY_DOWN);
}

}  // namespace
