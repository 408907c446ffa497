// Cursor motion: the shortest way this terminal has from where its cursor
// is to a cell, with the scrolling region's and the margins' rules kept.
#include "platform/terminal/writer_internal.h"

namespace screen_writer {
namespace {

// Keeps the shorter of `best` and a candidate; an empty candidate is no way.
void keep_shorter(Seq& best, const Seq& candidate) {
  if (!candidate.none() && (best.none() || candidate.length < best.length)) best = candidate;
}

Seq repeated(const std::string& step, int times) {
  Seq out;
  for (int i = 0; i < times; i++) out.add(step);
  return out;
}

Seq plain(const std::string& bytes) {
  Seq out;
  out.add(bytes);
  return out;
}

int zone_of(const WriterState& w, int row) {
  return w.region_top < 0 ? 0 : row < w.region_top ? -1 : row > w.region_bottom ? 1 : 0;
}

bool same_zone(const WriterState& w, int a, int b) {
  return zone_of(w, a) == zone_of(w, b);
}

}  // namespace

Seq move_bytes(const WriterState& w, int row, int col) {
  const TerminalCaps& c = w.caps;
  bool known = w.row >= 0 && w.col >= 0;
  if (known && row == w.row && col == w.col) return Seq{};  // most cells follow the last one
  Seq best = with_code(w.cup, c.cup, row, col);
  if (!known) return best;
  // Along the row; none when the column is right already.
  Seq along;
  if (col != w.col) {
    keep_shorter(along, with_code(w.hpa, c.hpa, col));
    if (same_column_zone(w, col, w.col)) {
      if (col > w.col) keep_shorter(along, with_code(w.cuf, c.cuf, col - w.col));
      if (col == w.col + 1) keep_shorter(along, plain(c.cuf1));
      if (col < w.col) keep_shorter(along, with_code(w.cub, c.cub, w.col - col));
      if (col < w.col && w.col - col <= 4) keep_shorter(along, repeated(c.cub1, w.col - col));
      if (col == 0) keep_shorter(along, plain(c.cr));
    }
    if (along.none()) return best;  // no way along the row but the full move
  }
  // Down or up; none when the row is right already. With a scrolling
  // region set, a relative move stops at its margins and a line feed at its
  // bottom scrolls it: those are used only where both rows are on the same
  // side of the region, or inside it.
  Seq down;
  if (row != w.row) {
    keep_shorter(down, with_code(w.vpa, c.vpa, row));
    if (same_zone(w, row, w.row)) {
      if (row > w.row) keep_shorter(down, with_code(w.cud, c.cud, row - w.row));
      if (row < w.row) keep_shorter(down, with_code(w.cuu, c.cuu, w.row - row));
      if (row > w.row && row - w.row <= 4) keep_shorter(down, repeated(c.cud1, row - w.row));
    }
    if (down.none()) return best;
  }
  Seq both = down;
  both.add(along.data, std::size_t(along.length));
  keep_shorter(best, both);
  return best;
}

void move_to(Frame& f, int row, int col) {
  Seq move = move_bytes(f.w, row, col);
  if (move.none() && !(f.w.row == row && f.w.col == col)) {
    f.out += with(f.w.caps.cup, row, col);  // a cursor address too long for a Seq
  } else {
    f.out.append(move.data, std::size_t(move.length));
  }
  f.w.row = row;
  f.w.col = col;
}

void place_cursor(Frame& f, const ConsoleModel& m) {
  WriterState& w = f.w;
  bool visible = !w.too_small && m.cursor_type != 0;
  if (visible) move_to(f, w.origin_row + m.cursor_y - 1, w.origin_col + m.cursor_x - 1);
  if (w.cursor_shown != int(visible)) {
    f.out += visible ? w.caps.cnorm : w.caps.civis;
    w.cursor_shown = visible;
  }
}

}  // namespace screen_writer
