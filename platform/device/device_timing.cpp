// SPDX-License-Identifier: GPL-2.0-or-later
// The devices' shared rules about time.
#include "platform/device/device_timing.h"

#include "platform/console/console_model.h"

int64_t delay_end(int64_t& last_end, int64_t now, unsigned milliseconds) {
  // With last_end 100 and a 20 ms delay, now 110 gives 120, but now 121 starts afresh and gives
  // 141.
  bool in_step = last_end >= 0 && now - last_end <= int64_t(milliseconds);
  last_end = (in_step ? last_end : now) + milliseconds;
  return last_end;
}

int64_t ms_to_next_tick(int64_t now) {
  int64_t tick = now * TIMER_INPUT_HZ / TIMER_MS_DIVISOR;
  // Rounded up, so the tick has come by then: from 0, 54.9 ms becomes 55.
  int64_t next = ((tick + 1) * TIMER_MS_DIVISOR + TIMER_INPUT_HZ - 1) / TIMER_INPUT_HZ;
  return next > now ? next - now : 1;
}

bool bell_may_ring(int64_t (&last_rings)[kBellsPerSecond], int64_t now) {
  int oldest = 0;
  for (int i = 1; i < kBellsPerSecond; i++)
    if (last_rings[i] < last_rings[oldest]) oldest = i;
  if (now - last_rings[oldest] < 1000) return false;
  // Only a granted ring takes the slot; refused ones don't prolong the silence.
  last_rings[oldest] = now;
  return true;
}
