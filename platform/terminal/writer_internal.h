// SPDX-License-Identifier: GPL-2.0-or-later
// What the screen writer's files share, and nothing else includes: the
// short sequence a frame is made of, the frame being built, and each job's
// entry points (capabilities, glyphs, pens, motion, scrolling, the cells).
#pragma once

#include <cstring>
#include <string>

#include "platform/terminal/terminal_writer.h"

namespace screen_writer {

// A short control sequence, made without allocating: a cursor move is
// worked out for nearly every cell drawn, from several candidates. Empty
// means "no such sequence"; one too long to keep is empty too.
struct Seq {
  static const int kCapacity = 64;
  char data[kCapacity];
  int length = 0;
  bool overflow = false;

  void add(const char* bytes, std::size_t n) {
    if (overflow || length + int(n) > kCapacity) {
      overflow = true;
      length = 0;
      return;
    }
    std::memcpy(data + length, bytes, n);
    length += int(n);
  }
  void add(const std::string& bytes) { add(bytes.data(), bytes.size()); }
  void add(char byte) { add(&byte, 1); }
  bool none() const { return length == 0; }
};

// The frame being built: the writer's record and the bytes it writes.
struct Frame {
  WriterState& w;
  std::string& out;
};

inline int index_of(int x, int y) {
  return SCREEN_COLS * y + x;
}

// --- capability formatting (writer_caps.cpp) ---------------------------------

void append_number(Seq& out, int n);
// A cursor-move string made ready for formatting without terminfo.
MoveCode move_code(const std::string& format);
// A parameter string with its parameters; empty where it is empty.
Seq with_seq(const std::string& format, int a, int b = 0);
// The same for a string made ready by move_code.
Seq with_code(const MoveCode& code, const std::string& format, int a, int b = 0);
// How long formatted(code, a, b) is: the code must be ready (length >= 0).
int formatted_length(const MoveCode& code, int a, int b = 0);
std::string with(const std::string& format, int a, int b = 0);

// --- glyph choice (writer_glyphs.cpp) ----------------------------------------

Glyph glyph_of(const TerminalCaps& caps, unsigned char byte);
// The glyph shows as a plain space, which an erase also leaves.
bool is_space(const TerminalCaps& caps, unsigned char byte);

// --- pens and colours (writer_pens.cpp) --------------------------------------

bool has_colour(const TerminalCaps& caps);
// The rendition for a PC attribute byte (blink is not shown).
Pen pen_for(const TerminalCaps& caps, unsigned char attribute);
// All attributes off: the terminal's default colours.
void reset_pen(Frame& f);
void set_pen(Frame& f, const Pen& want, bool acs);

// Two pens leave a blank looking the same: a space shows no foreground,
// only the background (the foreground where the pen is reversed).
inline bool same_blank(const Pen& a, const Pen& b) {
  if (a.reverse != b.reverse) return false;
  return a.reverse ? a.fg == b.fg && a.bold == b.bold : a.bg == b.bg;
}

inline bool same_colours(const Pen& a, const Pen& b) {
  return a.fg == b.fg && a.bg == b.bg && a.bold == b.bold && a.reverse == b.reverse;
}

// --- cursor motion (writer_motion.cpp) ---------------------------------------

// The same across the row, for the left and right margins: a relative
// move stops at a margin, a glyph at the right one wraps to the left one.
inline int column_zone(const WriterState& w, int col) {
  return w.margin_left < 0 ? 0 : col < w.margin_left ? -1 : col > w.margin_right ? 1 : 0;
}

inline bool same_column_zone(const WriterState& w, int a, int b) {
  return column_zone(w, a) == column_zone(w, b);
}

// The fewest bytes a move with numbers takes on this terminal (one digit
// each); 0 where some move's length is known only once formatted.
int shortest_move(const WriterState& w);
// The shortest way this terminal has from the cursor to (row, col), or
// none when the cursor is there; and its length alone.
Seq move_bytes(const WriterState& w, int row, int col);
int move_length(const WriterState& w, int row, int col);
void move_to(Frame& f, int row, int col);
// The cursor where the model has it, shown or hidden as it says.
void place_cursor(Frame& f, const ConsoleModel& m);

// --- scrolling, regions and margins (writer_scroll.cpp) ----------------------

// The scrolling region back to the whole screen and the margins to the
// whole width; on leaving, the margins' mode off too.
void whole_region(Frame& f, bool leaving = false);
// Moves the rows the console moved since the last frame with the
// terminal's own scrolling, where that is one scroll of one band.
void scroll_recorded_rows(Frame& f, const ConsoleModel& m);

// --- the cells (writer_cells.cpp) --------------------------------------------

// How many cells differ from what the terminal shows.
int cells_to_draw(const WriterState& w, const ConsoleModel& m);
// Draws every cell that differs, one pen at a time.
void draw_changes(Frame& f, const ConsoleModel& m);

// --- the too-small notice (writer_notice.cpp) --------------------------------

// The notice in place of the screen, centred, after a clear.
void draw_notice(Frame& f);

}  // namespace screen_writer
