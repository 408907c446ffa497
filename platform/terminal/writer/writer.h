// SPDX-License-Identifier: GPL-2.0-or-later
// The screen writer: the bytes that bring a terminal from what it shows to
// what the console model holds. It keeps its own record of the terminal's
// cells, cursor and rendition, so a frame writes only what changed, moves
// rows with the terminal's scrolling region where a whole band moved, and
// ends in one buffer for one write. No I/O here and no terminfo entry: the
// caller gives the capabilities (caps_from_terminfo, in terminfo/, reads
// them) and sends the bytes (the session does).
#pragma once

#include <string>
#include <vector>

#include "platform/console/console_model.h"

// What the writer needs of the terminal: terminfo strings ("" when the
// terminal lacks one) and flags, and the size.
struct TerminalCaps {
  int rows = 0, cols = 0;
  bool utf8 = false;
  int colours = 0;  // 0, 8, 16, 256 ...
  bool bce = false, am = false, xenl = false;
  // Left and right margins (xterm's DECSLRM, under its mode 69): only a
  // terminal that said it has them, asked, gets them.
  bool margins = false;
  std::string cup, hpa, vpa, cuf, cub, cud, cuu, cuf1, cub1, cud1, cr;
  std::string csr, ind, ri, indn, rin;
  std::string sgr0, bold, rev, setaf, setab, smacs, rmacs;
  std::string ech, civis, cnorm, clear;
  std::string rmam, smam;  // line wrap at the last column off and on; both or neither
  char acs[128] = {};      // a VT100 line-drawing letter -> the byte the terminal takes for it

  bool operator==(const TerminalCaps&) const = default;
};

// The writer's record of what the terminal shows, and the tables made for
// it: its own, kept in writer_internal.h, and changed only by the calls below.
struct WriterState;
// A writer for no terminal yet: writer_reset gives it one.
WriterState* writer_new();
void writer_free(WriterState* w);

// Forgets everything the terminal shows: the next frame clears and draws
// whole. Also takes a new size.
void writer_reset(WriterState& w, const TerminalCaps& caps);
// The bytes that make the terminal show `model`; "" when it already does.
// `scrolling` allows the scrolling region (off where nothing must move).
// They stay in the writer's buffer until its next frame.
const std::string& writer_frame(WriterState& w, const ConsoleModel& model, bool scrolling);
// Whether the terminal shows `model` already, cursor included, so that a
// frame would write nothing; cheaper than making the frame.
bool writer_is_current(const WriterState& w, const ConsoleModel& model);
// The bytes that give the terminal's whole screen back to scrolling, and
// its line wrap back, for restoring it from a signal handler whatever the
// writer has set.
std::string writer_whole_region(const WriterState& w);
// The rendition back to the terminal's default, the whole screen scrolling
// and the line wrap on again, for leaving the screen.
std::string writer_leave(WriterState& w);
// The terminal said, asked, that it has left and right margins: frames from
// now on may use them, without forgetting what the terminal shows.
void writer_allow_margins(WriterState& w);
// Where the 80 x 25 screen stands in the terminal (0-based offsets).
int writer_origin_col(const WriterState& w);
int writer_origin_row(const WriterState& w);
// The scrolling region and the margins the terminal has now (0-based,
// inclusive; -1 where the whole screen or width).
struct WriterRegion {
  int top, bottom, left, right;
};
WriterRegion writer_region(const WriterState& w);

// What a terminal of cols x rows, too small for the screen, shows instead:
// the size needed, its own, and how to leave, broken only between words.
std::vector<std::string> notice_lines(int cols, int rows);
