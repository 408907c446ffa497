// SPDX-License-Identifier: GPL-2.0-or-later
// The cell passes: which cells differ from what the terminal shows, and
// drawing them one pen at a time, each with the shortest cursor move, runs
// of one rendition written straight on and runs of blanks erased.
#include <algorithm>
#include <cstdint>

#include "platform/terminal/writer/writer_internal.h"

namespace screen_writer {
namespace {

// Model cell `at` looks as the terminal's cell `shown_at` does: the same
// glyph in the same colours, or blank on the same background.
bool looks_shown(const WriterState& w, const ConsoleModel& m, int at, int shown_at) {
  if (!w.known[shown_at]) return false;
  unsigned char shown_ch = w.shown[2 * shown_at], shown_attr = w.shown[2 * shown_at + 1];
  unsigned char ch = m.cells[2 * at], attr = m.cells[2 * at + 1];
  if (shown_ch == ch && shown_attr == attr) return true;
  return w.spaces[ch] && w.spaces[shown_ch] && same_blank(w.pens[attr], w.pens[shown_attr]);
}

bool needs_drawing(const WriterState& w, const ConsoleModel& m, int at) {
  return !looks_shown(w, m, at, at);
}

// The terminal's cell `at` now shows this.
void record(WriterState& w, int at, unsigned char ch, unsigned char attr) {
  w.known[at] = true;
  w.shown[2 * at] = ch;
  w.shown[2 * at + 1] = attr;
}

// Where the cursor goes after a glyph written at it.
void cursor_after_glyph(WriterState& w) {
  // At the right margin, or at the last column, the cursor waits to wrap;
  // where it stands then is the terminal's own affair. With the wrap off it
  // stays in its row, but a relative step from there has no meaning every
  // terminal agrees on (kitty takes a backspace from the last column to
  // the last column), so its column is not known until a move sets it.
  bool at_margin = w.margin_right >= 0 && w.col == w.margin_right;
  bool at_edge = w.col >= w.caps.cols - 1;
  if (at_margin || (at_edge && !w.wrap_off)) {
    w.row = w.col = -1;
  } else if (at_edge) {
    w.col = -1;
  } else {
    w.col++;
  }
}

// Writes a glyph at the cursor and follows where the cursor goes.
void put_glyph(Frame& f, const Glyph& g) {
  if (g.length == 1)
    f.out += g.bytes[0];  // most glyphs: a plain append costs several times as much
  else
    f.out.append(g.bytes, std::size_t(g.length));
  cursor_after_glyph(f.w);
}

// Cells are sorted for drawing by key: 2 * attribute + 1 for a blank.
int key_of(const WriterState& w, const ConsoleModel& m, int at) {
  return 2 * m.cells[2 * at + 1] + w.spaces[m.cells[2 * at]];
}

bool is_blank_key(int key) {
  return key & 1;
}

// Whether the cells of `key`, to be drawn, are drawn with `pen`: a glyph in
// its own colours; a blank in its own too where glyphs of those are to be
// drawn (it then goes with them, between the words of a line), else on its
// background with whatever pen has that.
bool key_drawn_with(const WriterState& w, int key, const Pen& pen, const bool* glyph_attrs) {
  int attr = key >> 1;
  if (!is_blank_key(key) || glyph_attrs[attr]) return same_colours(w.pens[attr], pen);
  return same_blank(w.pens[attr], pen);
}

// How many blanks from cell `at` (column x, a blank itself) on are still to
// draw and look as they would with `pen`, up to `most`, within last_x and
// one side of a margin: a run that an erase could do.
int blank_run(const WriterState& w, const ConsoleModel& m, const bool* todo, int at, int x,
              int last_x, const Pen& pen, int most) {
  int col = w.origin_col + x, run = 1;
  while (run < most && x + run <= last_x && todo[at + run] && w.spaces[m.cells[2 * (at + run)]] &&
         same_blank(w.pens[m.cells[2 * (at + run) + 1]], pen) &&
         same_column_zone(w, col, col + run))
    run++;
  return run;
}

// The fewest bytes a move `distance` columns right along the row can take:
// with numbers, or a single step; 0 where that is not known. No move at
// all may be there, but where one of these is known, one is.
int shortest_forward(const WriterState& w, int distance) {
  int shortest = w.shortest_forward;
  int step = int(w.caps.cuf1.size());
  if (distance == 1 && step > 0 && (shortest == 0 || step < shortest)) shortest = step;
  return shortest;
}

// The bytes of the unchanged cells from..x-1 of row y written again in the
// terminal's pen, where they look the same so; -1 where they do not.
int again_length(const WriterState& w, const ConsoleModel& m, int y, int from, int x,
                 const bool* todo) {
  int length = 0;
  for (int gx = from; gx < x; gx++) {
    int g = index_of(gx, y);
    unsigned char gch = m.cells[2 * g];
    const Glyph& glyph = w.glyphs[gch];
    const Pen& p = w.pens[m.cells[2 * g + 1]];
    if (todo[g] || int(glyph.acs) != w.pen.acs ||
        !(w.spaces[gch] ? same_blank(p, w.pen) : same_colours(p, w.pen)))
      return -1;
    length += glyph.length;
  }
  return length;
}

// Whether `length` bytes written again from the cursor to column `col` of
// its row are no longer than moving there. Weighing the move is dearer
// than the glyphs: where no move can be as short, it is not weighed.
bool again_is_shorter(const WriterState& w, int length, int col) {
  return length >= 0 &&
         (length <= shortest_forward(w, col - w.col) || length <= move_length(w, w.row, col));
}

void append_again(std::string& out, const WriterState& w, const ConsoleModel& m, int y, int from,
                  int x) {
  for (int gx = from; gx < x; gx++) {
    const Glyph& glyph = w.glyphs[m.cells[2 * index_of(gx, y)]];
    out.append(glyph.bytes, std::size_t(glyph.length));
  }
}

// Writes the unchanged cells of row y from the cursor up to column x again
// where they look the same in the terminal's pen and that is no longer
// than moving over them.
void write_again(Frame& f, const ConsoleModel& m, int y, int x, const bool* todo) {
  WriterState& w = f.w;
  int from = w.col - w.origin_col, col = w.origin_col + x;
  if (!again_is_shorter(w, again_length(w, m, y, from, x, todo), col)) return;
  append_again(f.out, w, m, y, from, x);
  w.col = col;
}

// The cells of row y from column x that look as shown already, up to the
// next glyph still to draw: how many, where that glyph is of this pass
// (`pen`), written in the terminal's pen as it stands, and draw_row would
// write those cells again to reach it (see write_again); else 0.
int gap_to_next_glyph(const WriterState& w, const ConsoleModel& m, int y, int x, int last_x,
                      const bool* todo, const Pen& pen) {
  int k = x;
  while (k <= last_x && !todo[index_of(k, y)]) k++;
  if (k > last_x) return 0;
  int at = index_of(k, y), col = w.origin_col + k;
  unsigned char ch = m.cells[2 * at];
  const Pen& p = w.pens[m.cells[2 * at + 1]];
  if (w.spaces[ch] || int(w.glyphs[ch].acs) != w.pen.acs || !same_colours(p, pen) ||
      !same_colours(p, w.pen) || !same_column_zone(w, w.col, col))
    return 0;
  return again_is_shorter(w, again_length(w, m, y, x, k, todo), col) ? k - x : 0;
}

// Writes on from cell `at` (column x, just written; the cursor after it)
// the cells that follow in the terminal's pen, the blanks between words
// too (they are of this pass, `pen`, and would be written next the same
// way), and the cells that look as shown already before the next word,
// where draw_row would write them again to reach it; blanks that an erase
// may do better, or anything else, go the long way. The glyphs go out in
// one piece. Says how many columns it went on, and adds the cells it drew
// to `drawn`.
int straight_on(Frame& f, const ConsoleModel& m, int at, int x, int last_x, bool* todo,
                const bool* glyph_attrs, const Pen& pen, int* drawn) {
  WriterState& w = f.w;
  const Pen now = w.pen;
  bool erases = w.caps.bce && !w.caps.ech.empty();
  int y = at / SCREEN_COLS;
  // The cursor moves on after each glyph, but at the right margin, or at
  // the last column, it waits to wrap (see cursor_after_glyph).
  int col = w.col, stop = w.caps.cols - 1;
  if (w.margin_right >= 0 && col <= w.margin_right) stop = w.margin_right;
  char bytes[4 * SCREEN_COLS];
  int length = 0, went = 0;
  bool waits = false;  // a glyph was written at `stop`
  while (x + went < last_x) {
    int next = at + 1 + went;
    if (!todo[next]) {
      w.col = col;  // for weighing the move
      int gap = gap_to_next_glyph(w, m, y, x + 1 + went, last_x, todo, pen);
      if (gap == 0) break;
      for (int i = 0; i < gap; i++) {
        const Glyph& g = w.glyphs[m.cells[2 * (next + i)]];
        std::memcpy(bytes + length, g.bytes, sizeof g.bytes);
        length += g.length;
      }
      went += gap, col += gap, next += gap;
    }
    unsigned char nch = m.cells[2 * next], nattr = m.cells[2 * next + 1];
    const Glyph& ng = w.glyphs[nch];
    bool blank = w.spaces[nch];
    // A run of more than four blanks may be erased instead.
    bool erase = blank && erases && blank_run(w, m, todo, next, x + 1 + went, last_x, now, 5) > 4;
    if (erase || int(ng.acs) != now.acs ||
        !(blank ? glyph_attrs[nattr] ? same_colours(w.pens[nattr], pen)
                                     : same_blank(w.pens[nattr], now)
                : same_colours(w.pens[nattr], now)))
      break;
    std::memcpy(bytes + length, ng.bytes, sizeof ng.bytes);
    length += ng.length;
    record(w, next, nch, nattr);
    todo[next] = false;
    went++;
    ++*drawn;
    if (col == stop) {
      waits = true;
      break;
    }
    col++;
  }
  f.out.append(bytes, std::size_t(length));
  w.col = col;
  if (waits) cursor_after_glyph(w);  // after the glyph at `stop`
  return went;
}

// Draws the cells of row y at the columns `xs` (ascending, `count` of
// them: cells of the pass's `pen` that differ from what the terminal
// shows) where `todo` still has them, marking them done, and the cells
// that go with them; says how many cells it drew.
int draw_row(Frame& f, const ConsoleModel& m, int y, const short* xs, int count, bool* todo,
             const bool* glyph_attrs, const Pen& pen) {
  WriterState& w = f.w;
  const TerminalCaps& c = w.caps;
  int row = w.origin_row + y;
  // The bottom right corner of a terminal that scrolls when it is written
  // without the wrap glitch stays as it is.
  int last_x = SCREEN_COLS - 1;
  if (c.am && !c.xenl && !w.wrap_off && row == c.rows - 1 && w.origin_col + last_x == c.cols - 1)
    last_x--;
  int drawn = 0;
  int x = -1;  // the last column drawn or looked at
  for (int i = 0; i < count; i++) {
    if (xs[i] <= x) continue;  // drawn with the cells before it
    x = xs[i];
    if (x > last_x) break;
    int at = index_of(x, y);
    if (!todo[at]) continue;  // drawn with the cells before it
    unsigned char ch = m.cells[2 * at], attr = m.cells[2 * at + 1];
    // A blank takes the pen the terminal has, where that looks the same.
    Pen want =
        w.spaces[ch] && w.pen.known && same_blank(w.pen, w.pens[attr]) ? w.pen : w.pens[attr];
    // A run of blanks on one background is erased rather than written,
    // where the terminal erases in the current background.
    bool erases = c.bce && !c.ech.empty();
    int col = w.origin_col + x;
    int run = erases && w.spaces[ch] ? blank_run(w, m, todo, at, x, last_x, want, SCREEN_COLS) : 1;
    // Unchanged cells just before this one are written again when that is
    // shorter than moving over them.
    if (w.row == row && w.col >= w.origin_col && w.col < col && w.pen.known &&
        same_column_zone(w, w.col, col))
      write_again(f, m, y, x, todo);
    if (run > 4) {
      set_pen(f, want, w.pen.acs == 1);
      move_to(f, row, col);
      f.out += with(c.ech, run);
      for (int i = 0; i < run; i++) {
        record(w, at + i, m.cells[2 * (at + i)], m.cells[2 * (at + i) + 1]);
        todo[at + i] = false;
      }
      drawn += run;
      x += run - 1;
      continue;
    }
    const Glyph& g = w.glyphs[ch];
    move_to(f, row, col);
    set_pen(f, want, g.acs);
    put_glyph(f, g);
    record(w, at, ch, attr);
    todo[at] = false;
    drawn++;
    // The cells that follow in the same rendition are written straight on,
    // as most of a new line is.
    if (x < last_x && w.row == row && w.col == col + 1) {
      x += straight_on(f, m, at, x, last_x, todo, glyph_attrs, pen, &drawn);
    }
  }
  return drawn;
}

// The cells still to draw, sorted by key (attribute, glyphs and blanks
// apart), each key's in screen order: a pass finds the
// cells of its pen without looking at the others, so a frame of many
// colours costs about what one of few does.
struct PendingCells {
  static const int kKeys = 512;
  short cells[SCREEN_COLS * SCREEN_ROWS];
  // Each key's cells end at stop; those before head are all drawn. Only
  // the keys in use are set.
  int head[kKeys], stop[kKeys];
};

// The first cell of `key` still to draw, or -1.
int first_pending(PendingCells& p, int key, const bool* todo) {
  while (p.head[key] < p.stop[key] && !todo[p.cells[p.head[key]]]) p.head[key]++;
  return p.head[key] < p.stop[key] ? p.cells[p.head[key]] : -1;
}

// The first byte at which two rows differ, eight at a time; the rows must
// differ somewhere.
int first_difference(const unsigned char* a, const unsigned char* b) {
  // Most rows that differ do so near their end (the frame beside a scrolled
  // window): the library's compare passes over the bulk of the row at once.
  const int bulk = 2 * SCREEN_COLS - 32;
  int at = std::memcmp(a, b, bulk) == 0 ? bulk : 0;
  for (; at + 8 <= 2 * SCREEN_COLS; at += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + at, 8);
    std::memcpy(&y, b + at, 8);
    if (x != y) break;
  }
  while (a[at] == b[at]) at++;
  return at;
}

}  // namespace

int cells_to_draw(const WriterState& w, const ConsoleModel& m) {
  int count = 0;
  for (int at = 0; at < SCREEN_COLS * SCREEN_ROWS; at++) count += needs_drawing(w, m, at);
  return count;
}

// Draws every cell that differs, one pen at a time (the one the terminal
// has first, then each in the order it first appears), so that a frame
// changes colours a few times instead of at every change of cell.
void draw_changes(Frame& f, const ConsoleModel& m) {
  WriterState& w = f.w;
  bool todo[SCREEN_COLS * SCREEN_ROWS];
  short key_at[SCREEN_COLS * SCREEN_ROWS];  // set where todo is
  PendingCells p;
  int count[PendingCells::kKeys] = {};
  // The keys in use, in the order found, and the columns of each row that
  // hold cells to draw: [first, end), empty when first == end.
  short live[PendingCells::kKeys];
  int live_count = 0, left = 0;
  int first[SCREEN_ROWS], end[SCREEN_ROWS];
  for (int y = 0; y < SCREEN_ROWS; y++) {
    int start = index_of(0, y);
    first[y] = end[y] = 0;
    std::memset(&todo[start], false, SCREEN_COLS);
    // Most rows are as the terminal shows them: two searches tell. In a row
    // the terminal shows whole, only the cells from the first that differs
    // to the last can need drawing (a line step changes a few at the edge).
    int from = 0, to = SCREEN_COLS;
    if (std::memchr(&w.known[start], false, SCREEN_COLS) == nullptr) {
      const unsigned char *shown = &w.shown[2 * start], *cells = &m.cells[2 * start];
      if (std::memcmp(shown, cells, 2 * SCREEN_COLS) == 0) continue;
      from = first_difference(shown, cells) / 2;
      while (shown[2 * to - 2] == cells[2 * to - 2] && shown[2 * to - 1] == cells[2 * to - 1]) to--;
    }
    first[y] = SCREEN_COLS;
    for (int x = from; x < to; x++) {
      int at = start + x;
      todo[at] = needs_drawing(w, m, at);
      if (!todo[at]) {
        // A blank that looks as the model's is taken as the model's, so
        // that the next frame finds the row equal at once.
        record(w, at, m.cells[2 * at], m.cells[2 * at + 1]);
        continue;
      }
      int key = key_at[at] = short(key_of(w, m, at));
      if (count[key]++ == 0) live[live_count++] = short(key);
      if (x < first[y]) first[y] = x;
      end[y] = x + 1;
      left++;
    }
    if (first[y] > end[y]) first[y] = end[y];
  }
  if (left == 0) return;
  // Each key's cells in screen order. The order of the keys themselves
  // does not matter: a pass merges its keys' cells.
  for (int i = 0, next = 0; i < live_count; i++) {
    int key = live[i];
    p.head[key] = p.stop[key] = next;
    next += count[key];
  }
  for (int y = 0; y < SCREEN_ROWS; y++)
    for (int at = index_of(first[y], y); at < index_of(end[y], y); at++)
      if (todo[at]) p.cells[p.stop[key_at[at]]++] = short(at);
  short pass[SCREEN_COLS * SCREEN_ROWS], merged[SCREEN_COLS * SCREEN_ROWS];
  while (left > 0) {
    // The attributes of glyphs still to draw, the first cell still to draw,
    // and the keys that are done dropped.
    bool glyph_attrs[256] = {};
    int first = SCREEN_COLS * SCREEN_ROWS, kept = 0;
    for (int i = 0; i < live_count; i++) {
      int key = live[i], at = first_pending(p, key, todo);
      if (at < 0) continue;
      live[kept++] = short(key);
      if (!is_blank_key(key)) glyph_attrs[key >> 1] = true;
      if (at < first) first = at;
    }
    live_count = kept;
    // The pen of this pass.
    Pen pen;
    bool found = false;
    for (int i = 0; i < live_count && !found && w.pen.known; i++)
      found = key_drawn_with(w, live[i], w.pen, glyph_attrs);
    pen = found ? w.pen : w.pens[m.cells[2 * first + 1]];
    // This pass's cells, in screen order, row by row: each key's are in
    // order already, and merged with the keys' before them (a pass has one
    // key or a few).
    int n = 0;
    for (int k = 0; k < live_count; k++) {
      int key = live[k], from = n;
      if (!key_drawn_with(w, key, pen, glyph_attrs)) continue;
      for (int i = p.head[key]; i < p.stop[key]; i++)
        if (todo[p.cells[i]]) pass[n++] = p.cells[i];
      if (from > 0 && n > from && pass[from - 1] > pass[from]) {
        std::merge(pass, pass + from, pass + from, pass + n, merged);
        std::copy(merged, merged + n, pass);
      }
    }
    int drawn = 0;
    for (int i = 0; i < n;) {
      int y = pass[i] / SCREEN_COLS, from = i, start = index_of(0, y);
      short xs[SCREEN_COLS];
      for (; i < n && pass[i] < start + SCREEN_COLS; i++) xs[i - from] = short(pass[i] - start);
      drawn += draw_row(f, m, y, xs, i - from, todo, glyph_attrs, pen);
    }
    // A cell no pen can draw (the corner that must stay) ends the frame.
    if (drawn == 0) break;
    left -= drawn;
  }
}

}  // namespace screen_writer
