// SPDX-License-Identifier: GPL-2.0-or-later
// What the console needs from outside: the terminal, the keyboard and mouse,
// the clock. The device policy (platform/device/policy.cpp) implements it
// once over a port (platform/device/port.h); the port, chosen at link time
// (the terminal's in the program, the browser's in the web page, the
// scripted device in the tests), implements the output-only calls itself:
// the adapter, plain output and notes.
//
// The screen reaches the terminal whenever the program waits: every call
// here that reads input or time presents the model first.
#pragma once

#include <cstddef>
#include <cstdint>

void device_present();

// kbhit: true while a key waits. Nothing in the program changes without
// input, so when neither a key nor a mouse change is pending and no button
// is held, this may wait for the next input.
bool device_key_waiting();
// bioskey(0): waits for a key and takes it.
uint16_t device_take_key();

void device_delay(unsigned milliseconds);
// Milliseconds since the program started, never going back.
int64_t device_milliseconds();

// The mouse driver: the pointer cell (1-based, on the 80 x 25 screen) and the
// button word (bit 0 left, 1 right, 2 middle). A press released before this
// poll still shows as held to this one poll.
void device_mouse_poll(int* col, int* row, int* buttons);
// The driver's reset: whether a mouse can report.
bool device_mouse_reset();
// What the adapter detection finds: 9 a colour screen, 7 monochrome, -2 none.
int device_adapter();

void device_bell();

// Plain standard output, before and after the full-screen part: the bytes
// the console's printf writes, a cleared screen, the cursor shown or hidden.
void device_plain_write(const char* bytes, std::size_t length);
void device_plain_clear();
void device_plain_cursor(bool visible);
// One line for the user on standard error, beside plain output: on a
// terminal it starts a line of its own.
void device_note(const char* line);

bool device_begin_screen();
void device_end_screen();

// The screen the routines show now (console_shows), for a port that follows
// the program by it.
void device_shows(int screen, int number, int place);
