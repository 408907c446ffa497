// SPDX-License-Identifier: GPL-2.0-or-later
// The devices' shared rules about time: delays that keep to deadlines, the
// next tick of the 18.2 Hz clock, the bell's limit.
#include "platform/device/device_timing.h"

#include <gtest/gtest.h>

namespace {

// 25 steps of 35 ms with work between them end at 875 ms exactly; after a
// pause longer than a step, time starts afresh from now.
TEST(DeviceTiming, DelaysThatFollowEachOtherKeepToDeadlines) {
  int64_t last = -1;
  int64_t now = 1000, end = 0;
  for (int step = 0; step < 25; step++) {
    end = delay_end(last, now, 35);
    now = end + 3;  // the step's work
  }
  EXPECT_EQ(end, 1000 + 875);
  EXPECT_EQ(delay_end(last, end + 500, 35), end + 535) << "a pause starts afresh";
  int64_t fresh = -1;
  EXPECT_EQ(delay_end(fresh, 700, 80), 780);
}

TEST(DeviceTiming, TheNextTickOfTheClock) {
  const struct {
    int64_t now, wait;
  } cases[] = {
      {0, 55},                          // tick 1 is at 54.9 ms: waking at 55 sees it
      {54, 1},  {55, 55},               // tick 2 at 109.9
      {109, 1}, {110, 55}, {1000, 44},  // tick 19 at 1043.9
  };
  for (const auto& c : cases) {
    int64_t wait = ms_to_next_tick(c.now);
    EXPECT_EQ(wait, c.wait) << "at " << c.now;
    // Waking then, the clock has moved on by one tick.
    EXPECT_EQ((c.now + wait) * 1193182 / 65536000, c.now * 1193182 / 65536000 + 1) << c.now;
  }
}

TEST(DeviceTiming, TheBellRingsFourTimesASecondAtTheMost) {
  int64_t rings[kBellsPerSecond] = {-1000, -1000, -1000, -1000};
  int rung = 0;
  for (int64_t now = 0; now < 3000; now += 10) rung += bell_may_ring(rings, now);
  EXPECT_EQ(rung, 12);
  EXPECT_FALSE(bell_may_ring(rings, 2995));
}

}  // namespace
