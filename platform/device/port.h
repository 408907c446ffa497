// SPDX-License-Identifier: GPL-2.0-or-later
// What an environment gives the device policy (policy.cpp), and what it
// hands back. Three ports implement it, chosen at link time: the terminal
// (platform/terminal/), the web page (platform/browser/) and the scripted
// device of the tests. A port holds no waiting or held-button logic of its
// own: it shows frames, waits, reports input and tells the time.
//
// A port also implements the output-only calls of device.h directly: the
// adapter, plain output and notes.
#pragma once

#include <cstdint>

// --- what a port gives ------------------------------------------------------

// The console model to the screen; nothing when it shows it already.
void port_present();
// Milliseconds since the program started, never going back.
int64_t port_now_ms();
// Waits until input may have come, a signal wants attention, or
// `timeout_ms` passes (-1: no limit). May return early: the policy asks again.
void port_wait(int64_t timeout_ms);
// Hands what arrived to the policy (device_input_*), without waiting.
void port_take_input();
// Whether input reaches the program now: a terminal reads none before the
// screen is up (what is typed stays in its buffer), and neither does the page.
bool port_input_open();
// A delay of `milliseconds` begins (the scripted device keeps a log of them).
void port_delay_begins(unsigned milliseconds);
bool port_mouse_present();
void port_bell();
bool port_begin_screen();
void port_end_screen();
// What the routines show now, as console_shows says: the page follows it,
// the terminal ignores it, the scripted device keeps a log of it.
void port_shows(int screen, int number, int place);

// --- what the policy takes from a port -----------------------------------
// Keys in the order typed; a flood keeps its newest.
void device_input_key(uint16_t key);
// A notch of the wheel, as many Up or Down keys as the console says.
void device_input_wheel(bool up);
// The mouse at a cell of the 80 x 25 screen (cells outside are taken to
// its edge); button bits as the driver counts them, < 0 for all buttons.
void device_input_press(int button_bit, int col, int row);
void device_input_release(int button_bit, int col, int row);
void device_input_move(int col, int row);
// Keys taken in and not yet read by the routines.
int device_keys_queued();
// Forgets all it holds, as at the program's start (between tests).
void device_policy_reset();
