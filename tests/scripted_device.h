// SPDX-License-Identifier: GPL-2.0-or-later
// The scripted device: the console's outside world for tests. A test queues
// keys and mouse states at virtual times; waits advance a virtual clock at
// once. When the program waits for input that the script will never give,
// the device throws ScriptEnded, so a test can run a routine "until the
// script is used up" and then read the screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ScriptEnded {};

// A fresh console and device: time 0, no input, a mouse and a colour screen.
void script_reset();

int64_t script_now();
// Keys and mouse states become visible at time `at` (default: now).
void script_key(uint16_t code, int64_t at = -1);
void script_keys(const std::vector<uint16_t>& codes);
void script_mouse(int col, int row, int buttons, int64_t at = -1);
// A notch of the mouse wheel: as many Up or Down keys as the console says
// a notch stands for at the time it comes.
void script_wheel(bool up, int64_t at = -1);

void script_set_mouse_present(bool present);
void script_set_adapter(int adapter);
void script_set_screen_available(bool available);
// Every frame that changes the screen costs this much virtual time (0 at
// first): a slow terminal.
void script_set_present_cost(int64_t ms);
// Every look at the input comes this much virtual time after the last (0 at
// first): the routines' own work between two looks.
void script_set_look_cost(int64_t ms);

// What the routines said they show (console_shows), with the time and the
// screen as the console model held it when they said it.
struct ScriptShown {
  int screen, number, place;
  int64_t at;
  std::string cells;  // character and attribute bytes, row by row
};

// What the program did to the outside.
struct ScriptLog {
  std::string plain_output;  // bytes of the console's printf
  int plain_clears = 0;      // screen clears written as plain output
  int bells = 0;
  std::vector<unsigned> delays;       // every delay asked for, in ms
  std::vector<int64_t> delay_starts;  // and when each was asked for
  // Every wait, by its limit (-1: none), and how many began with a screen
  // the last frame did not show.
  std::vector<int64_t> waits;
  int unshown_waits = 0;
  int presents = 0;                // frames asked for (the policy presents before it waits)
  bool in_screen = false;          // between begin and end of the full-screen part
  std::vector<std::string> notes;  // lines for standard error
  std::vector<ScriptShown> shown;  // every console_shows, in order
};
const ScriptLog& script_log();
// Keys queued and not yet taken.
int script_keys_left();
