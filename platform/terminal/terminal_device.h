// The terminal device's state, one for the whole run, shared by its files
// (terminal_device.cpp, terminal_screen.cpp). Kept apart from terminal.h,
// which the files that include term.h use: its capability macros would
// take names such as `buttons`.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>

#include "platform/device/device_timing.h"
#include "platform/device/mouse_latch.h"
#include "platform/terminal/terminal_writer.h"

// Where the run stands: plain standard output (before and after the menu),
// the full screen, or the full screen given back to the shell by Ctrl-Z.
enum class Phase { kPlain, kFullScreen, kSuspended };

// Everything the terminal device keeps, in one place.
struct TerminalDevice {
  Phase phase = Phase::kPlain;
  // Input: keys typed ahead, the mouse as its driver reports it, bytes
  // read but not yet decoded and when an unfinished sequence is decided.
  std::deque<uint16_t> keys;
  MouseLatch mouse;
  std::string pending;
  int64_t sequence_deadline = -1;
  // The routines waited (a delay) or took a key since they last asked for
  // one: they are busy, as the viewer is while a button is held on its arrow.
  bool routines_acted = false;
  int64_t last_delay_end = -1;  // when the last delay was due to end
  int64_t drained_at_us = -1;   // when the terminal's input was last read to its end
  // Whether the terminal has left and right margins: asked once on taking
  // the screen, believed only from an answer that comes soon after.
  int64_t margins_asked_at = -1;
  bool margins = false;
  // Plain output: the cursor hidden, the cursor left inside a line.
  bool plain_cursor_hidden = false;
  bool plain_mid_line = false;
  int64_t last_bells[kBellsPerSecond] = {-1000, -1000, -1000, -1000};  // when the bell rang
  // The screen (terminal_screen.cpp): where frames go (a stream standing
  // for the terminal, for tools; else standard output), the writer with its
  // record of what the terminal shows, and whether that record is to be
  // forgotten at the next frame.
  FILE* stream = nullptr;
  WriterState writer;
  bool redraw_all = true;
};
// The one state, made at first use: the program then waits to be in the
// foreground, looks at the terminal once and takes its signals.
TerminalDevice& terminal_device();
