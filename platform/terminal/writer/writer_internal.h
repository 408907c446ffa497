// SPDX-License-Identifier: GPL-2.0-or-later
// What the screen writer's files share, and nothing else includes: its
// record of the terminal (WriterState) and its parts, the short sequence a
// frame is made of, the frame being built, and each job's entry points
// (capabilities, glyphs, pens, motion, scrolling, the cells).
#pragma once

#include <cstring>
#include <string>

#include "platform/console/console_model.h"
#include "platform/terminal/writer/writer.h"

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
  int shortest_move = 0;     // the fewest bytes any of those can take
  int shortest_forward = 0;  // the fewest bytes a move right along a row can take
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
// The same for a move right along the row with numbers; 0 where that is
// not known, or where such a move may be too long to make.
int shortest_forward_move(const WriterState& w);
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
