// SPDX-License-Identifier: GPL-2.0-or-later
// What every device does alike about time: the deadline of a delay, the
// next tick of the routines' clock, how often the bell may ring. Pure: the
// device gives the time, in milliseconds since the program started.
#pragma once

#include <cstdint>

// A delay's end. Delays that follow each other closely (the 25 steps of the
// picture change, a held arrow's repeats) keep time as a metronome: each
// ends its length after the last one's end, not after the work between
// them, so their sum is exact; after a longer pause, time starts afresh.
// `last_end` is the device's own record, -1 at first and again whenever a
// key is taken (a new command's delays are its own).
int64_t delay_end(int64_t& last_end, int64_t now, unsigned milliseconds);

// Milliseconds until the 18.2 Hz clock next ticks, at least 1.
int64_t ms_to_next_tick(int64_t now);

// Whether the bell may ring now: a few times a second at the most, so that
// a data file full of bells does not deafen. `last_rings` is the device's
// record of the last ones, kBellsPerSecond of them.
enum { kBellsPerSecond = 4 };
bool bell_may_ring(int64_t (&last_rings)[kBellsPerSecond], int64_t now);
