// SPDX-License-Identifier: GPL-2.0-or-later
// Scrolling with regions and margins. A line step moves fifteen rows of the
// text window by one row. Drawing that as changed cells repaints the whole
// window; the terminal's own scrolling region moves it in a few bytes, and
// then only the cells that differ (the new row, the frame beside the
// window, the status) are drawn.
#include "platform/terminal/writer/writer_internal.h"

namespace screen_writer {
namespace {

const char* const kMarginModeOn = "\x1b[?69h";
const char* const kMarginModeOff = "\x1b[?69l";  // the margins go with it

// The margins back to the whole width, where they were narrowed. Setting
// them homes the cursor.
void whole_width(Frame& f) {
  WriterState& w = f.w;
  if (w.margin_left < 0) return;
  f.out += "\x1b[s";  // with mode 69 set, the margins without parameters
  w.margin_left = w.margin_right = -1;
  w.row = w.col = -1;
}

}  // namespace

// The scrolling region back to the whole screen, where it was narrowed,
// and the margins to the whole width; on leaving, the margins' mode off
// too (it stays on while the screen is up).
void whole_region(Frame& f, bool leaving) {
  WriterState& w = f.w;
  if (leaving && w.margin_mode) {
    f.out += kMarginModeOff;  // the margins go with it
    w.margin_mode = false;
    w.margin_left = w.margin_right = -1;
  }
  whole_width(f);
  if (w.region_top < 0) return;
  if (!w.caps.csr.empty()) f.out += with(w.caps.csr, 0, w.caps.rows - 1);
  w.region_top = w.region_bottom = -1;
  w.row = w.col = -1;
}

namespace {

struct Scroll {
  int top, bottom;  // screen rows of the scrolling region, 0-based, inclusive
  int left, right;  // its columns, 0-based, inclusive
  int amount;       // rows moved: > 0 up, < 0 down
  bool margins;     // the columns are given to the terminal as margins
};

// The rows the console moved since the last frame, as one scroll of the
// terminal: the moves must all be of one band, wide enough that the
// columns the terminal moves beside it are few to repair, and leave some
// of its rows in view. Anything else is drawn cell by cell.
bool recorded_scroll(const WriterState& w, const ConsoleModel& m, Scroll* s) {
  unsigned count = m.line_moves - w.line_moves;
  if (count == 0 || count > LINE_MOVE_LOG) return false;
  const LineMove& first = m.moves[w.line_moves % LINE_MOVE_LOG];
  int net = 0;
  for (unsigned n = w.line_moves; n != m.line_moves; n++) {
    const LineMove& move = m.moves[n % LINE_MOVE_LOG];
    if (move.top != first.top || move.bottom != first.bottom) return false;
    net += move.shift;
  }
  int height = first.bottom - first.top + 1;
  bool narrow = first.left > 1 || first.right < SCREEN_COLS;
  bool margins = narrow && w.caps.margins;
  bool wide = 2 * (first.right - first.left + 1) >= SCREEN_COLS;
  if ((!wide && !margins) || net == 0 || net >= height || -net >= height) return false;
  *s = Scroll{first.top - 1, first.bottom - 1, first.left - 1, first.right - 1, net, margins};
  return true;
}

// The rows scrolled in are erased in the current background where the
// terminal does so: the attribute of the new rows' most common blank, whose
// cells then need no drawing; -1 where the erase is not used.
int erase_fill(const WriterState& w, const ConsoleModel& m, const Scroll& s, int first_new,
               int count) {
  const TerminalCaps& c = w.caps;
  int fill = -1;
  // (Between margins the erase stays on the screen, in a larger terminal too.)
  int x_first = s.margins ? s.left : 0, x_last = s.margins ? s.right : SCREEN_COLS - 1;
  if (c.bce && (c.cols == SCREEN_COLS || s.margins) && has_colour(c)) {
    // The most votes wins, and of those the lowest attribute, counted as
    // the votes come rather than by a look at all 256 afterwards.
    int votes[256] = {};
    for (int y = first_new; y < first_new + count; y++)
      for (int x = x_first; x <= x_last; x++) {
        int at = index_of(x, y);
        if (!w.spaces[m.cells[2 * at]]) continue;
        int a = m.cells[2 * at + 1], n = ++votes[a];
        if (fill < 0 || n > votes[fill] || (n == votes[fill] && a < fill)) fill = a;
      }
  }
  return fill;
}

// The pen the scroll erases with: the fill's background, or none at all.
void pen_for_erase(Frame& f, const Scroll& s, int fill) {
  WriterState& w = f.w;
  const TerminalCaps& c = w.caps;
  if (fill >= 0) {
    // The erase shows the background only: a pen that has it already stays.
    if (!(w.pen.known && same_blank(w.pen, w.pens[fill]))) set_pen(f, w.pens[fill], false);
  } else if (c.cols != SCREEN_COLS && !s.margins &&
             (!w.pen.known || w.pen.fg != -1 || w.pen.bg != -1 || w.pen.reverse)) {
    // Some terminals erase in the current colours even so, and beyond the
    // screen, in a larger terminal, nothing must be coloured. (Within the
    // screen the new rows are not known, and drawn whole.)
    reset_pen(f);
  }
}

// The scrolling region, and the margins where the scroll has them, set to
// the band; each is left set between frames, so that line after line
// changes neither.
void narrow_to(Frame& f, const Scroll& s) {
  WriterState& w = f.w;
  const TerminalCaps& c = w.caps;
  int top = w.origin_row + s.top, bottom = w.origin_row + s.bottom;
  if (s.margins && !w.margin_mode) {
    f.out += kMarginModeOn;
    w.margin_mode = true;
  }
  if (!s.margins) whole_width(f);
  if (w.region_top != top || w.region_bottom != bottom) {
    f.out += with(c.csr, top, bottom);
    w.row = w.col = -1;  // setting the region homes the cursor
    w.region_top = top;
    w.region_bottom = bottom;
  }
  // The margins stay between frames, as the region does: the cells drawn
  // meanwhile keep to their rules (see column_zone).
  int left = w.origin_col + s.left, right = w.origin_col + s.right;
  if (s.margins && (w.margin_left != left || w.margin_right != right)) {
    Seq margins;
    margins.add("\x1b[");
    append_number(margins, left + 1);
    margins.add(';');
    append_number(margins, right + 1);
    margins.add('s');
    f.out.append(margins.data, std::size_t(margins.length));
    w.margin_left = left;
    w.margin_right = right;
    w.row = w.col = -1;  // so do the margins
  }
}

// An index at the region's bottom (a reverse index at its top) moves it;
// so does a scroll by a count from anywhere, where the terminal has one
// and no margins stand (a terminal may scroll the whole width for it).
void move_band(Frame& f, const Scroll& s, int count) {
  WriterState& w = f.w;
  const TerminalCaps& c = w.caps;
  int edge_row = w.origin_row + (s.amount > 0 ? s.bottom : s.top);
  int edge_col = s.margins ? w.origin_col + s.left : 0;
  const std::string& index = s.amount > 0 ? c.ind : c.ri;
  Seq indexed = move_bytes(w, edge_row, edge_col);
  if (indexed.none() && !(w.row == edge_row && w.col == edge_col))
    indexed.add(with(c.cup, edge_row, edge_col));
  for (int i = 0; i < count; i++) indexed.add(index);
  Seq counted = s.margins ? Seq{} : with_seq(s.amount > 0 ? c.indn : c.rin, count);
  if (!counted.none() && (indexed.overflow || counted.length < indexed.length)) {
    f.out.append(counted.data, std::size_t(counted.length));
    w.row = w.col = -1;
  } else {
    if (!indexed.overflow) {
      f.out.append(indexed.data, std::size_t(indexed.length));
    } else {  // too long for a Seq: written as it goes
      move_to(f, edge_row, edge_col);
      for (int i = 0; i < count; i++) f.out += index;
    }
    // An index at the margin leaves the cursor where it was.
    w.row = edge_row;
    w.col = edge_col;
  }
}

// The record moves the rows as the terminal did (whole, or between the
// margins); the rows scrolled in are blank in the fill, or not known.
void move_record(WriterState& w, const Scroll& s, int first_new, int count, int fill) {
  int kept = s.bottom - s.top + 1 - count;
  int to = s.amount > 0 ? s.top : s.top + count, from = s.amount > 0 ? s.top + count : s.top;
  int x0 = s.margins ? s.left : 0, width = s.margins ? s.right - s.left + 1 : SCREEN_COLS;
  if (width == SCREEN_COLS) {
    std::memmove(&w.shown[2 * index_of(0, to)], &w.shown[2 * index_of(0, from)],
                 std::size_t(2 * SCREEN_COLS * kept));
    std::memmove(&w.known[index_of(0, to)], &w.known[index_of(0, from)],
                 std::size_t(SCREEN_COLS * kept));
  } else {
    for (int i = 0; i < kept; i++) {
      int y = s.amount > 0 ? i : kept - 1 - i;  // copy so as not to overwrite the source
      std::memmove(&w.shown[2 * index_of(x0, to + y)], &w.shown[2 * index_of(x0, from + y)],
                   std::size_t(2 * width));
      std::memmove(&w.known[index_of(x0, to + y)], &w.known[index_of(x0, from + y)],
                   std::size_t(width));
    }
  }
  for (int y = first_new; y < first_new + count; y++)
    for (int at = index_of(x0, y); at < index_of(x0, y) + width; at++) {
      w.known[at] = fill >= 0;
      w.shown[2 * at] = ' ';
      w.shown[2 * at + 1] = (unsigned char)(fill >= 0 ? fill : 0);
    }
}

// Moves rows on the terminal, and in the record of what it shows.
void scroll_rows(Frame& f, const ConsoleModel& m, const Scroll& s) {
  int count = s.amount > 0 ? s.amount : -s.amount;
  int first_new = s.amount > 0 ? s.bottom - count + 1 : s.top;
  int fill = erase_fill(f.w, m, s, first_new, count);
  pen_for_erase(f, s, fill);
  narrow_to(f, s);
  move_band(f, s, count);
  move_record(f.w, s, first_new, count, fill);
}

}  // namespace

void scroll_recorded_rows(Frame& f, const ConsoleModel& m) {
  Scroll s;
  if (!f.w.caps.csr.empty() && recorded_scroll(f.w, m, &s)) scroll_rows(f, m, s);
}

}  // namespace screen_writer

std::string writer_whole_region(const WriterState& w) {
  std::string out = w.caps.margins ? screen_writer::kMarginModeOff : "";
  out += w.caps.smam;
  if (!w.caps.csr.empty() && w.caps.rows > 0)
    out += screen_writer::with(w.caps.csr, 0, w.caps.rows - 1);
  return out;
}
