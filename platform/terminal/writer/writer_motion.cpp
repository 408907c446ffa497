// SPDX-License-Identifier: GPL-2.0-or-later
// Cursor motion: the shortest way this terminal has from where its cursor
// is to a cell, with the scrolling region's and the margins' rules kept.
#include <algorithm>

#include "platform/terminal/writer/writer_internal.h"

namespace screen_writer {
namespace {

// A way to move, weighed before it is written: a cursor move is worked out
// for nearly every cell drawn, from several candidates, and only the one
// kept is written out. Either a parameter string with its numbers, or a
// fixed step repeated; length 0 is no way.
struct Way {
  const MoveCode* code = nullptr;     // the parameter string, made ready...
  const std::string* text = nullptr;  // ...or, without code, the step
  int a = 0, b = 0, times = 1;
  int length = 0;

  void write(Seq& out) const {
    if (length == 0) return;
    if (code != nullptr) {
      Seq s = with_code(*code, *text, a, b);
      out.add(s.data, std::size_t(s.length));
    } else {
      for (int i = 0; i < times; i++) out.add(*text);
    }
  }
};

// A parameter string as a way: weighed by its form where it is ready, else
// formatted by terminfo to be weighed.
Way coded(const MoveCode& code, const std::string& format, int a, int b = 0) {
  Way way;
  way.code = &code, way.text = &format, way.a = a, way.b = b;
  if (format.empty()) return way;
  way.length = code.length >= 0 ? formatted_length(code, a, b) : with_seq(format, a, b).length;
  if (way.length > Seq::kCapacity) way.length = 0;  // too long to keep
  return way;
}

Way repeated(const std::string& step, int times) {
  Way way;
  way.text = &step, way.times = times;
  way.length = int(step.size()) * times;
  if (way.length > Seq::kCapacity) way.length = 0;
  return way;
}

// Keeps the shorter of `best` and a candidate; an empty candidate is no way.
void keep_shorter(Way& best, const Way& candidate) {
  if (candidate.length > 0 && (best.length == 0 || candidate.length < best.length))
    best = candidate;
}

int zone_of(const WriterState& w, int row) {
  return w.region_top < 0 ? 0 : row < w.region_top ? -1 : row > w.region_bottom ? 1 : 0;
}

bool same_zone(const WriterState& w, int a, int b) {
  return zone_of(w, a) == zone_of(w, b);
}

// The shortest way to (row, col): a full address, or one down or up and one
// along the row (either may be nothing), whichever is shorter.
struct Route {
  Way full, down, along;
  bool split = false;        // down then along, rather than the full address
  bool along_first = false;  // along the row first: the column is not known
  int length() const { return split ? down.length + along.length : full.length; }
};

// The single steps along the row to `col`, the shortest of them: one
// forward, a few back, or to the first column; none where the column is
// right already or no step reaches it.
Way steps_along(const WriterState& w, int col) {
  const TerminalCaps& c = w.caps;
  Way best;
  if (col == w.col || !same_column_zone(w, col, w.col)) return best;
  if (col == w.col + 1) keep_shorter(best, repeated(c.cuf1, 1));
  if (col < w.col && w.col - col <= 4) keep_shorter(best, repeated(c.cub1, w.col - col));
  if (col == 0) keep_shorter(best, repeated(c.cr, 1));
  return best;
}

// Line feeds down to `row`, a few at the most; none where the row is right
// already, or above, or across the region's edge.
Way steps_down(const WriterState& w, int row) {
  if (row <= w.row || row - w.row > 4 || !same_zone(w, row, w.row)) return Way{};
  return repeated(w.caps.cud1, row - w.row);
}

// Down or up to `row` from the known row, where the column is right
// already or set by the move before; none when the row is right already.
// With a scrolling region set, a relative move stops at its margins and a
// line feed at its bottom scrolls it: those are used only where both rows
// are on the same side of the region, or inside it.
Way vertical(const WriterState& w, int row) {
  const TerminalCaps& c = w.caps;
  Way best;
  if (row == w.row) return best;
  keep_shorter(best, coded(w.vpa, c.vpa, row));
  if (same_zone(w, row, w.row)) {
    if (row > w.row) keep_shorter(best, coded(w.cud, c.cud, row - w.row));
    if (row < w.row) keep_shorter(best, coded(w.cuu, c.cuu, w.row - row));
  }
  keep_shorter(best, steps_down(w, row));
  return best;
}

// The row known and the column not (after a glyph in the last column):
// the column is set first, by a move that names it or a carriage return,
// so that no step along the row or down is taken while the wrap waits.
Route route_without_column(const WriterState& w, int row, int col) {
  const TerminalCaps& c = w.caps;
  Route r;
  r.full = coded(w.cup, c.cup, row, col);
  keep_shorter(r.along, coded(w.hpa, c.hpa, col));
  if (col == 0) keep_shorter(r.along, repeated(c.cr, 1));
  if (r.along.length == 0) return r;
  r.down = vertical(w, row);
  if (row != w.row && r.down.length == 0) return r;
  int both = r.down.length + r.along.length;
  r.split = both <= Seq::kCapacity && (r.full.length == 0 || both < r.full.length);
  r.along_first = true;
  return r;
}

// Single steps shorter than any move with numbers can be are the shortest
// way without weighing those (most cells of a column beside the window,
// one below the other, are reached so): down, then along. The cursor must
// be known.
bool by_single_steps(const WriterState& w, int row, int col, Way& down, Way& along) {
  along = steps_along(w, col), down = steps_down(w, row);
  bool along_found = col == w.col || along.length > 0, down_found = row == w.row || down.length > 0;
  return along_found && down_found && along.length + down.length < w.shortest_move;
}

Route route_beyond_steps(const WriterState& w, int row, int col, const Way& along);

Route route_to(const WriterState& w, int row, int col) {
  const TerminalCaps& c = w.caps;
  Route r;
  if (w.row >= 0 && w.col < 0) return route_without_column(w, row, col);
  bool known = w.row >= 0 && w.col >= 0;
  if (!known) {
    r.full = coded(w.cup, c.cup, row, col);
    return r;
  }
  Way along, down;
  if (by_single_steps(w, row, col, down, along)) {
    r.along = along;
    r.down = down;
    r.split = true;
    return r;
  }
  return route_beyond_steps(w, row, col, along);
}

// The same where single steps alone do not make the shortest way (`along`:
// the steps along the row, or none), the cursor known.
Route route_beyond_steps(const WriterState& w, int row, int col, const Way& along) {
  const TerminalCaps& c = w.caps;
  Route r;
  r.full = coded(w.cup, c.cup, row, col);
  // Along the row; none when the column is right already. (A move with
  // numbers is kept where a step is no shorter.)
  if (col != w.col) {
    keep_shorter(r.along, coded(w.hpa, c.hpa, col));
    if (same_column_zone(w, col, w.col)) {
      if (col > w.col) keep_shorter(r.along, coded(w.cuf, c.cuf, col - w.col));
      if (col < w.col) keep_shorter(r.along, coded(w.cub, c.cub, w.col - col));
    }
    keep_shorter(r.along, along);
    if (r.along.length == 0) return r;  // no way along the row but the full move
  }
  // Down or up; none when the row is right already.
  if (row != w.row) {
    r.down = vertical(w, row);
    if (r.down.length == 0) return r;
  }
  int both = r.down.length + r.along.length;
  r.split = both <= Seq::kCapacity && (r.full.length == 0 || both < r.full.length);
  return r;
}

// The bytes of a route, in its order.
Seq route_bytes(const Route& r) {
  Seq out;
  if (r.split && r.along_first) {
    r.along.write(out);
    r.down.write(out);
  } else if (r.split) {
    r.down.write(out);
    r.along.write(out);
  } else if (r.full.length > 0) {
    r.full.write(out);
  }
  return out;
}

}  // namespace

int shortest_move(const WriterState& w) {
  const TerminalCaps& c = w.caps;
  const struct {
    const MoveCode& code;
    const std::string& format;
  } moves[] = {{w.cup, c.cup}, {w.hpa, c.hpa}, {w.vpa, c.vpa}, {w.cuf, c.cuf},
               {w.cub, c.cub}, {w.cud, c.cud}, {w.cuu, c.cuu}};
  int shortest = Seq::kCapacity + 1;
  for (const auto& move : moves) {
    if (move.format.empty()) continue;
    if (move.code.length < 0) return 0;  // its length is known only once formatted
    shortest = std::min(shortest, formatted_length(move.code, 0, 0));
  }
  return shortest;
}

int shortest_forward_move(const WriterState& w) {
  const TerminalCaps& c = w.caps;
  const struct {
    const MoveCode& code;
    const std::string& format;
  } moves[] = {{w.cup, c.cup}, {w.hpa, c.hpa}, {w.cuf, c.cuf}};
  int shortest = 0;
  for (const auto& move : moves) {
    if (move.format.empty()) continue;
    // Known only once formatted, or perhaps too long to be a way at all.
    if (move.code.length < 0 || formatted_length(move.code, 999, 999) > Seq::kCapacity) return 0;
    int length = formatted_length(move.code, 0, 0);
    if (shortest == 0 || length < shortest) shortest = length;
  }
  return shortest;
}

Seq move_bytes(const WriterState& w, int row, int col) {
  if (w.row >= 0 && w.col >= 0 && row == w.row && col == w.col) return Seq{};
  return route_bytes(route_to(w, row, col));
}

int move_length(const WriterState& w, int row, int col) {
  if (w.row >= 0 && w.col >= 0 && row == w.row && col == w.col) return 0;
  return route_to(w, row, col).length();
}

void move_to(Frame& f, int row, int col) {
  WriterState& w = f.w;
  Seq move;
  if (w.row >= 0 && w.col >= 0) {
    // Most cells drawn are where the cursor is already, after the one
    // before, and most of the rest a step or two away: written straight
    // into the frame, as move_bytes would write them.
    if (row == w.row && col == w.col) return;
    Way down, along;
    if (by_single_steps(w, row, col, down, along)) {
      for (int i = 0; i < down.times && down.length > 0; i++) f.out += *down.text;
      for (int i = 0; i < along.times && along.length > 0; i++) f.out += *along.text;
      w.row = row;
      w.col = col;
      return;
    }
    move = route_bytes(route_beyond_steps(w, row, col, along));
  } else {
    move = move_bytes(w, row, col);
  }
  if (move.none() && !(w.row == row && w.col == col)) {
    f.out += with(w.caps.cup, row, col);  // a cursor address too long for a Seq
  } else {
    f.out.append(move.data, std::size_t(move.length));
  }
  w.row = row;
  w.col = col;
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
