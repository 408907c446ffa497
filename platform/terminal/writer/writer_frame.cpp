// SPDX-License-Identifier: GPL-2.0-or-later
// The frame: what the writer knows of the terminal, reset for a new one,
// and each frame's order of work (a clear or a scroll, then the cells that
// differ, then the cursor), ending in one buffer for one write.
#include "platform/terminal/writer/writer_internal.h"

using namespace screen_writer;

namespace {

const int kNewPictureCells = SCREEN_COLS * SCREEN_ROWS / 4;

// What follows from the terminal alone: its moves, each byte's glyph and
// rendition, the colour strings.
void make_tables(WriterState& w, const TerminalCaps& caps) {
  w.caps = caps;
  w.cup = move_code(caps.cup);
  w.hpa = move_code(caps.hpa);
  w.vpa = move_code(caps.vpa);
  w.cuf = move_code(caps.cuf);
  w.cub = move_code(caps.cub);
  w.cud = move_code(caps.cud);
  w.cuu = move_code(caps.cuu);
  w.shortest_move = shortest_move(w);
  w.shortest_forward = shortest_forward_move(w);
  for (int byte = 0; byte < 256; byte++) {
    w.glyphs[byte] = glyph_of(caps, (unsigned char)byte);
    w.spaces[byte] = is_space(caps, (unsigned char)byte);
    w.pens[byte] = pen_for(caps, (unsigned char)byte);
  }
  for (int colour = 0; colour < 16; colour++) {
    const Pen& p = w.pens[colour | (colour & 7) << 4];
    w.setaf[colour] = p.fg >= 0 ? with(caps.setaf, p.fg) : "";
    if (colour < 8) w.setab[colour] = p.bg >= 0 ? with(caps.setab, p.bg) : "";
  }
  w.tables_made = true;
}

}  // namespace

WriterState* writer_new() {
  return new WriterState();  // zeroed, as a static one is
}

void writer_free(WriterState* w) {
  delete w;
}

void writer_reset(WriterState& w, const TerminalCaps& caps) {
  // The tables follow the terminal: one opened again (a resize, a resume,
  // a tool's next screen) keeps them.
  if (!w.tables_made || !(w.caps == caps)) make_tables(w, caps);
  w.too_small = caps.cols < SCREEN_COLS || caps.rows < SCREEN_ROWS;
  w.origin_col = w.too_small ? 0 : (caps.cols - SCREEN_COLS) / 2;
  w.origin_row = w.too_small ? 0 : (caps.rows - SCREEN_ROWS) / 2;
  std::memset(w.known, 0, sizeof w.known);
  w.row = w.col = -1;
  w.pen = Pen{};
  w.cursor_shown = -1;
  w.notice_shown = false;
}

const std::string& writer_frame(WriterState& w, const ConsoleModel& m, bool scrolling) {
  // One buffer for every frame: a line step allocates nothing.
  w.frame_bytes.clear();
  Frame f{w, w.frame_bytes};
  if (w.too_small) {
    if (!w.notice_shown) draw_notice(f);
    w.notice_shown = true;
    place_cursor(f, m);
    return f.out;
  }
  // A new picture over much of the screen (the viewer opening or closing)
  // is drawn whole after a clear: hardly dearer than by the cell, and the
  // terminal repaints everything, so no pixel a glyph drew beyond its cell
  // is left behind.
  if (m.screen_puts != w.screen_puts && cells_to_draw(w, m) > kNewPictureCells)
    std::memset(w.known, 0, sizeof w.known);
  w.screen_puts = m.screen_puts;
  bool whole = std::memchr(w.known, true, sizeof w.known) == nullptr;
  if (whole) {
    whole_region(f);
    // Everything outside the 80 x 25 screen is the terminal's default.
    reset_pen(f);
    f.out += w.caps.clear;
    w.row = w.col = 0;  // clearing homes the cursor
    // Without the wrap, the cursor stays where the last column is written,
    // so the next row is a line feed and a step back away, not an address.
    if (!w.wrap_off && !w.caps.rmam.empty()) {
      f.out += w.caps.rmam;
      w.wrap_off = true;
    }
  } else if (scrolling) {
    scroll_recorded_rows(f, m);
  }
  w.line_moves = m.line_moves;
  draw_changes(f, m);
  place_cursor(f, m);
  return f.out;
}

bool writer_is_current(const WriterState& w, const ConsoleModel& m) {
  bool visible = !w.too_small && m.cursor_type != 0;
  if (w.cursor_shown != int(visible)) return false;
  if (w.too_small) return w.notice_shown;
  if (visible && (w.row != w.origin_row + m.cursor_y - 1 || w.col != w.origin_col + m.cursor_x - 1))
    return false;
  if (m.line_moves != w.line_moves || m.screen_puts != w.screen_puts) return false;
  return std::memchr(w.known, false, sizeof w.known) == nullptr &&
         std::memcmp(w.shown, m.cells, sizeof w.shown) == 0;
}

std::string writer_leave(WriterState& w) {
  std::string out;
  Frame f{w, out};
  whole_region(f, true);
  reset_pen(f);
  if (w.pen.acs != 0) f.out += w.caps.rmacs;
  if (w.wrap_off) f.out += w.caps.smam;
  w.wrap_off = false;
  w.pen = Pen{};
  w.row = w.col = -1;
  return f.out;
}

void writer_allow_margins(WriterState& w) {
  w.caps.margins = true;
}

int writer_origin_col(const WriterState& w) {
  return w.origin_col;
}

int writer_origin_row(const WriterState& w) {
  return w.origin_row;
}

WriterRegion writer_region(const WriterState& w) {
  return {w.region_top, w.region_bottom, w.margin_left, w.margin_right};
}
