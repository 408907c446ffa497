// SPDX-License-Identifier: GPL-2.0-or-later
// The screen writer: the bytes that bring a terminal from what it shows to
// what the console model holds. It keeps its own record of the terminal's
// cells, cursor and rendition, so a frame writes only what changed, moves
// rows with the terminal's scrolling region where a whole band moved, and
// ends in one buffer for one write. No I/O here and no terminfo: the caller
// gives the capabilities (caps_from_terminfo in the terminal device reads
// them) and sends the bytes.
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

// The terminal's rendition as far as the writer knows it.
struct Pen {
  int fg = -1, bg = -1;        // colour numbers, -1 for the terminal's default
  int pc_fg = -1, pc_bg = -1;  // the PC colours they stand for
  bool bold = false, reverse = false;
  int acs = 0;  // the line-drawing set is selected: 1, or not: 0; -1 when not known
  bool known = false;
};

// A cell's glyph as the terminal takes it: its bytes, and whether they are
// in the line-drawing set.
struct Glyph {
  char bytes[4];
  int length;
  bool acs;
};

// A cursor-move string made ready to format quickly, for it is formatted
// for nearly every cell drawn: its literal bytes, with 0x01 and 0x02 for
// the first and second parameter in decimal; -1: not of that simple form.
struct MoveCode {
  char code[24];
  int length = -1;
  int add = 0;  // 1 where the parameters count from 1 (%i)
  // Its literal bytes, and how often each parameter stands in it: the
  // length of a move is known without writing it out.
  int literal = 0;
  int uses[2] = {0, 0};
};

struct WriterState {
  TerminalCaps caps;
  MoveCode cup, hpa, vpa, cuf, cub, cud, cuu;
  int shortest_move = 0;  // the fewest bytes any of those can take
  // Worked out once per terminal: each byte's glyph, whether it shows as a
  // plain space, each attribute's rendition, the colour strings.
  Glyph glyphs[256];
  bool spaces[256];
  Pen pens[256];
  std::string setaf[16], setab[8];  // by PC colour
  bool tables_made = false;         // all of the above, for caps
  bool too_small = false;
  int origin_row = 0, origin_col = 0;  // where the 80 x 25 screen stands
  unsigned char shown[SCREEN_COLS * SCREEN_ROWS * 2];
  bool known[SCREEN_COLS * SCREEN_ROWS];  // false: the terminal's cell is not known
  int row = -1, col = -1;                 // the terminal's cursor, -1 when not known
  Pen pen;
  int cursor_shown = -1;  // -1 when not known
  unsigned line_moves = 0;
  // The scrolling region the terminal has (rows, 0-based), left set between
  // frames so that line after line scrolls it alone; -1: the whole screen.
  // Kept across writer_reset, which cannot know what the terminal has.
  int region_top = -1, region_bottom = -1;
  bool margin_mode = false;  // mode 69 set, so that margins can be given
  // The line wrap is off: a glyph in the last column leaves the cursor there.
  bool wrap_off = false;
  // The left and right margins the terminal has (columns, 0-based), kept
  // between frames like the region; -1: the whole width.
  int margin_left = -1, margin_right = -1;
  unsigned screen_puts = 0;
  bool notice_shown = false;
  std::string frame_bytes;  // the last frame's bytes
};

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

// What a terminal of cols x rows, too small for the screen, shows instead:
// the size needed, its own, and how to leave, broken only between words.
std::vector<std::string> notice_lines(int cols, int rows);
