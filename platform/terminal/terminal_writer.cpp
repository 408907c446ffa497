// The screen writer. Colours are set explicitly for every cell, in PC order
// mapped to the terminal's; glyphs are code page 437 shown as Unicode, or as
// line-drawing characters and ASCII where the locale is not UTF-8. It reads
// no terminfo itself: the capabilities come as a value (term.h only lends
// tiparm, which formats a string and touches no terminal).
#include "platform/terminal/terminal_writer.h"

#include <term.h>

#include <cstring>

#include "platform/console/glyphs.h"

namespace {

// --- capabilities ------------------------------------------------------------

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

void append_number(Seq& out, int n) {
  char digits[12];
  int length = 0;
  unsigned u = n < 0 ? 0u - unsigned(n) : unsigned(n);
  do {
    digits[length++] = char('0' + u % 10);
    u /= 10;
  } while (u != 0);
  if (n < 0) out.add('-');
  while (length > 0) out.add(digits[--length]);
}

// The parameter strings of ANSI terminals are literal bytes, %i and %pN%d:
// those are made ready here (the cursor moves once per terminal, as they
// are written for nearly every cell) and formatted without terminfo;
// anything else is left to terminfo's own interpreter.
MoveCode move_code(const std::string& format) {
  MoveCode code;
  int length = 0;
  for (std::size_t i = 0; i < format.size(); i++) {
    if (length >= int(sizeof code.code)) return MoveCode{};
    if (format[i] == '\x01' || format[i] == '\x02') return MoveCode{};
    if (format[i] != '%') {
      code.code[length++] = format[i];
    } else if (format.compare(i, 2, "%i") == 0) {
      code.add = 1;
      i += 1;
    } else if (format.compare(i, 5, "%p1%d") == 0 || format.compare(i, 5, "%p2%d") == 0) {
      code.code[length++] = format[i + 2] == '1' ? '\x01' : '\x02';
      i += 4;
    } else {
      return MoveCode{};
    }
  }
  code.length = format.empty() ? -1 : length;
  return code;
}

Seq formatted(const MoveCode& code, int a, int b) {
  Seq out;
  for (int i = 0; i < code.length; i++) {
    char byte = code.code[i];
    if (byte == '\x01' || byte == '\x02') {
      append_number(out, (byte == '\x01' ? a : b) + code.add);
    } else {
      out.add(byte);
    }
  }
  return out;
}

Seq with_seq(const std::string& format, int a, int b = 0) {
  Seq out;
  if (format.empty()) return out;
  MoveCode code = move_code(format);
  if (code.length >= 0) return formatted(code, a, b);
  const char* s = tiparm(format.c_str(), a, b);
  if (s != nullptr) out.add(s, std::strlen(s));
  return out;
}

// The same for a string made ready by move_code.
Seq with_code(const MoveCode& code, const std::string& format, int a, int b = 0) {
  return code.length >= 0 ? formatted(code, a, b) : with_seq(format, a, b);
}

std::string with(const std::string& format, int a, int b = 0) {
  Seq s = with_seq(format, a, b);
  if (!s.overflow) return std::string(s.data, std::size_t(s.length));
  const char* t = tiparm(format.c_str(), a, b);  // long, but the terminal's own
  return t ? t : "";
}

// --- glyphs without UTF-8 ------------------------------------------------

// 0xE0

Glyph glyph_of(const TerminalCaps& caps, unsigned char byte) {
  Glyph g{};
  if (caps.utf8) {
    std::string s;
    utf8_append(s, cp437_unicode[byte]);
    g.length = int(s.size());
    std::memcpy(g.bytes, s.data(), s.size());
    return g;
  }
  g.length = 1;
  char letter = cp437_line_drawing[byte];
  if (letter == ' ') {
    g.bytes[0] = cp437_ascii[byte];
  } else if (caps.acs[int(letter)] != 0 && !caps.smacs.empty()) {
    g.bytes[0] = caps.acs[int(letter)];
    g.acs = true;
  } else {
    g.bytes[0] = cp437_line_drawing_ascii[byte];
  }
  return g;
}

// The glyph shows as a plain space, which an erase also leaves.
bool is_space(const TerminalCaps& caps, unsigned char byte) {
  return caps.utf8 ? cp437_unicode[byte] == U' ' : glyph_of(caps, byte).bytes[0] == ' ';
}

// --- colours ---------------------------------------------------------------

// PC colour numbers to the terminal's (ANSI order).
const int ansi_of_pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The VGA text palette (black, #0000AA blue, #00AA00 green, #00AAAA cyan,
// #AA0000 red, #AA00AA magenta, #AA5500 brown, #AAAAAA light grey, #555555
// dark grey, then the bright #55/#FF forms) at its nearest entry among the
// 256-colour table's fixed ones: the screen looks as the VGA showed it, on
// dark and light themes alike.
const int vga_in_cube[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                             240, 63, 83, 87, 203, 207, 227, 231};

bool has_colour(const TerminalCaps& caps) {
  return caps.colours >= 8 && !caps.setaf.empty() && !caps.setab.empty();
}

// The rendition for a PC attribute byte (blink is not shown).
Pen pen_for(const TerminalCaps& caps, unsigned char attribute) {
  int fg = attribute & 0x0F, bg = (attribute >> 4) & 0x07;
  Pen p;
  p.known = true;
  p.pc_fg = fg;
  p.pc_bg = bg;
  if (!has_colour(caps)) {
    p.bold = fg & 8;
    p.reverse = bg != 0;
  } else if (caps.colours >= 256) {
    p.fg = vga_in_cube[fg];
    p.bg = vga_in_cube[bg];
  } else if (caps.colours >= 16) {
    p.fg = ansi_of_pc[fg & 7] + (fg & 8);
    p.bg = ansi_of_pc[bg];
  } else {
    p.fg = ansi_of_pc[fg & 7];
    p.bg = ansi_of_pc[bg];
    p.bold = fg & 8;  // bright is bold on eight colours
  }
  return p;
}

// --- building a frame ------------------------------------------------------

struct Frame {
  WriterState& w;
  std::string& out;
};

// All attributes off: the terminal's default colours, and the normal
// character set where ending the attributes ends it too.
void reset_pen(Frame& f) {
  const TerminalCaps& c = f.w.caps;
  f.out += c.sgr0;
  f.w.pen = Pen{};
  f.w.pen.known = true;
  bool ends_acs = !c.rmacs.empty() && c.sgr0.find(c.rmacs) != std::string::npos;
  if (!ends_acs && !c.smacs.empty()) f.w.pen.acs = -1;
}

void set_pen(Frame& f, const Pen& want, bool acs) {
  WriterState& w = f.w;
  const TerminalCaps& c = w.caps;
  Pen& pen = w.pen;
  if (!pen.known || (pen.bold && !want.bold) || (pen.reverse && !want.reverse)) reset_pen(f);
  if (want.bold && !pen.bold) f.out += c.bold;
  if (want.reverse && !pen.reverse) f.out += c.rev;
  if (want.fg != pen.fg && want.fg >= 0) f.out += w.setaf[want.pc_fg];
  if (want.bg != pen.bg && want.bg >= 0) f.out += w.setab[want.pc_bg];
  int keep_acs = pen.acs;
  pen = want;
  pen.acs = keep_acs;
  if (int(acs) != pen.acs) {
    f.out += acs ? c.smacs : c.rmacs;
    pen.acs = acs;
  }
}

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

// The same across the row, for the left and right margins: a relative
// move stops at a margin, a glyph at the right one wraps to the left one.
int column_zone(const WriterState& w, int col) {
  return w.margin_left < 0 ? 0 : col < w.margin_left ? -1 : col > w.margin_right ? 1 : 0;
}

bool same_column_zone(const WriterState& w, int a, int b) {
  return column_zone(w, a) == column_zone(w, b);
}

// The shortest way this terminal has from the cursor to (row, col), or
// none when the cursor is there.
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

void put_glyph(Frame& f, const Glyph& g) {
  WriterState& w = f.w;
  f.out.append(g.bytes, std::size_t(g.length));
  // At the right margin, or at the last column, the cursor waits to wrap;
  // where it stands then is the terminal's own affair. With the wrap off it
  // stays in the last column.
  bool at_margin = w.margin_right >= 0 && w.col == w.margin_right;
  bool at_edge = w.col >= w.caps.cols - 1;
  if (at_margin || (at_edge && !w.wrap_off)) {
    w.row = w.col = -1;
  } else if (!at_edge) {
    w.col++;
  }
}

int index_of(int x, int y) {
  return SCREEN_COLS * y + x;
}

// Two pens leave a blank looking the same: a space shows no foreground,
// only the background (the foreground where the pen is reversed).
bool same_blank(const Pen& a, const Pen& b) {
  if (a.reverse != b.reverse) return false;
  return a.reverse ? a.fg == b.fg && a.bold == b.bold : a.bg == b.bg;
}

bool same_colours(const Pen& a, const Pen& b) {
  return a.fg == b.fg && a.bg == b.bg && a.bold == b.bold && a.reverse == b.reverse;
}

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

const int kNewPictureCells = SCREEN_COLS * SCREEN_ROWS / 4;

int cells_to_draw(const WriterState& w, const ConsoleModel& m) {
  int count = 0;
  for (int at = 0; at < SCREEN_COLS * SCREEN_ROWS; at++) count += needs_drawing(w, m, at);
  return count;
}

// The terminal's cell `at` now shows this.
void record(WriterState& w, int at, unsigned char ch, unsigned char attr) {
  w.known[at] = true;
  w.shown[2 * at] = ch;
  w.shown[2 * at + 1] = attr;
}

// Whether cell `at`, to be drawn, is drawn with `pen`: a glyph in its own
// colours; a blank in its own too where glyphs of those are to be drawn
// (it then goes with them, between the words of a line), else on its
// background with whatever pen has that.
bool drawn_with(const WriterState& w, const ConsoleModel& m, int at, const Pen& pen,
                const bool* glyph_attrs) {
  unsigned char attr = m.cells[2 * at + 1];
  const Pen& own = w.pens[attr];
  if (!w.spaces[m.cells[2 * at]] || glyph_attrs[attr]) return same_colours(own, pen);
  return same_blank(own, pen);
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

// Draws the cells of row y that differ from what the terminal shows and
// are drawn with `pen`, marking them done in `todo`.
void draw_row(Frame& f, const ConsoleModel& m, int y, int first_x, int end_x, const Pen& pen,
              bool* todo, const bool* glyph_attrs) {
  WriterState& w = f.w;
  const TerminalCaps& c = w.caps;
  int row = w.origin_row + y;
  // The bottom right corner of a terminal that scrolls when it is written
  // without the wrap glitch stays as it is.
  int last_x = SCREEN_COLS - 1;
  if (c.am && !c.xenl && !w.wrap_off && row == c.rows - 1 && w.origin_col + last_x == c.cols - 1)
    last_x--;
  if (end_x - 1 < last_x) last_x = end_x - 1;
  for (int x = first_x; x <= last_x; x++) {
    int at = index_of(x, y);
    if (!todo[at] || !drawn_with(w, m, at, pen, glyph_attrs)) continue;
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
        same_column_zone(w, w.col, col)) {
      int from = w.col - w.origin_col;
      std::string again;
      bool fits = true;
      for (int gx = from; gx < x && fits; gx++) {
        int g = index_of(gx, y);
        unsigned char gch = m.cells[2 * g];
        const Glyph& glyph = w.glyphs[gch];
        const Pen& p = w.pens[m.cells[2 * g + 1]];
        fits = !todo[g] && int(glyph.acs) == w.pen.acs &&
               (w.spaces[gch] ? same_blank(p, w.pen) : same_colours(p, w.pen));
        again.append(glyph.bytes, std::size_t(glyph.length));
      }
      if (fits && int(again.size()) <= move_bytes(w, row, col).length) {
        f.out += again;
        w.col = col;
      }
    }
    if (run > 4) {
      set_pen(f, want, w.pen.acs == 1);
      move_to(f, row, col);
      f.out += with(c.ech, run);
      for (int i = 0; i < run; i++) {
        record(w, at + i, m.cells[2 * (at + i)], m.cells[2 * (at + i) + 1]);
        todo[at + i] = false;
      }
      x += run - 1;
      continue;
    }
    const Glyph& g = w.glyphs[ch];
    move_to(f, row, col);
    set_pen(f, want, g.acs);
    put_glyph(f, g);
    record(w, at, ch, attr);
    todo[at] = false;
    // The cells that follow in the same rendition are written straight on,
    // as most of a new line is; blanks that an erase may do better, or
    // anything else, go the long way.
    while (x < last_x && w.row == row && w.col == col + 1) {
      int next = at + 1;
      unsigned char nch = m.cells[2 * next], nattr = m.cells[2 * next + 1];
      const Glyph& ng = w.glyphs[nch];
      bool blank = w.spaces[nch];
      // A run of more than four blanks may be erased instead.
      bool erase = blank && erases && blank_run(w, m, todo, next, x + 1, last_x, w.pen, 5) > 4;
      if (!todo[next] || erase || int(ng.acs) != w.pen.acs ||
          !(blank ? same_blank(w.pens[nattr], w.pen) && !glyph_attrs[nattr]
                  : same_colours(w.pens[nattr], w.pen)))
        break;
      put_glyph(f, ng);
      record(w, next, nch, nattr);
      todo[next] = false;
      x++, at++, col++;
    }
  }
}

// Draws every cell that differs, one pen at a time (the one the terminal
// has first, then each in the order it first appears), so that a frame
// changes colours a few times instead of at every change of cell.
void draw_changes(Frame& f, const ConsoleModel& m) {
  WriterState& w = f.w;
  bool todo[SCREEN_COLS * SCREEN_ROWS];
  // Where the cells still to draw lie in each row: [first, end), empty when
  // first == end. A line step leaves a few cells in a few rows.
  int first[SCREEN_ROWS], end[SCREEN_ROWS];
  int left = 0;
  for (int y = 0; y < SCREEN_ROWS; y++) {
    int start = index_of(0, y);
    first[y] = end[y] = 0;
    // Most rows are as the terminal shows them: two searches tell.
    if (std::memchr(&w.known[start], false, SCREEN_COLS) == nullptr &&
        std::memcmp(&w.shown[2 * start], &m.cells[2 * start], 2 * SCREEN_COLS) == 0)
      continue;
    first[y] = SCREEN_COLS;
    for (int x = 0; x < SCREEN_COLS; x++) {
      int at = start + x;
      todo[at] = needs_drawing(w, m, at);
      if (!todo[at]) {
        // A blank that looks as the model's is taken as the model's, so
        // that the next frame finds the row equal at once.
        record(w, at, m.cells[2 * at], m.cells[2 * at + 1]);
        continue;
      }
      if (x < first[y]) first[y] = x;
      end[y] = x + 1;
      left++;
    }
    if (first[y] > end[y]) first[y] = end[y];
  }
  while (left > 0) {
    // The attributes of glyphs still to draw, and the pen of this pass.
    bool glyph_attrs[256] = {};
    for (int y = 0; y < SCREEN_ROWS; y++)
      for (int at = index_of(first[y], y); at < index_of(end[y], y); at++)
        if (todo[at] && !w.spaces[m.cells[2 * at]]) glyph_attrs[m.cells[2 * at + 1]] = true;
    Pen pen;
    bool found = false;
    for (int y = 0; y < SCREEN_ROWS && !found && w.pen.known; y++)
      for (int at = index_of(first[y], y); !found && at < index_of(end[y], y); at++)
        found = todo[at] && drawn_with(w, m, at, w.pen, glyph_attrs);
    if (found) {
      pen = w.pen;
    } else {
      for (int y = 0; y < SCREEN_ROWS && !found; y++)
        for (int at = index_of(first[y], y); !found && at < index_of(end[y], y); at++)
          if (todo[at]) pen = w.pens[m.cells[2 * at + 1]], found = true;
    }
    int still = 0;
    for (int y = 0; y < SCREEN_ROWS; y++) {
      if (first[y] == end[y]) continue;
      draw_row(f, m, y, first[y], end[y], pen, todo, glyph_attrs);
      int start = index_of(0, y), from = end[y], to = first[y];
      for (int x = first[y]; x < end[y]; x++) {
        if (!todo[start + x]) continue;
        if (x < from) from = x;
        to = x + 1;
        still++;
      }
      first[y] = from < to ? from : 0;
      end[y] = from < to ? to : 0;
    }
    // A cell no pen can draw (the corner that must stay) ends the frame.
    if (still == left) break;
    left = still;
  }
}

// --- scrolling ------------------------------------------------------------
//
// A line step moves fifteen rows of the text window by one row. Drawing that
// as changed cells repaints the whole window; the terminal's own scrolling
// region moves it in a few bytes, and then only the cells that differ (the
// new row, the frame beside the window, the status) are drawn.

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

// The scrolling region back to the whole screen, where it was narrowed,
// and the margins to the whole width; on leaving, the margins' mode off
// too (it stays on while the screen is up).
void whole_region(Frame& f, bool leaving = false) {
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

// Moves rows on the terminal, and in the record of what it shows.
void scroll_rows(Frame& f, const ConsoleModel& m, const Scroll& s) {
  WriterState& w = f.w;
  const TerminalCaps& c = w.caps;
  int top = w.origin_row + s.top, bottom = w.origin_row + s.bottom;
  int count = s.amount > 0 ? s.amount : -s.amount;
  // The rows scrolled in are erased in the current background where the
  // terminal does so: chosen as the new rows' most common blank, those
  // cells need no drawing.
  int first_new = s.amount > 0 ? s.bottom - count + 1 : s.top;
  int fill = -1;
  // (Between margins the erase stays on the screen, in a larger terminal too.)
  int x_first = s.margins ? s.left : 0, x_last = s.margins ? s.right : SCREEN_COLS - 1;
  if (c.bce && (c.cols == SCREEN_COLS || s.margins) && has_colour(c)) {
    int votes[256] = {};
    for (int y = first_new; y < first_new + count; y++)
      for (int x = x_first; x <= x_last; x++) {
        int at = index_of(x, y);
        if (w.spaces[m.cells[2 * at]]) votes[m.cells[2 * at + 1]]++;
      }
    for (int a = 0; a < 256; a++)
      if (votes[a] > 0 && (fill < 0 || votes[a] > votes[fill])) fill = a;
  }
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
  // An index at the region's bottom (a reverse index at its top) moves it;
  // so does a scroll by a count from anywhere, where the terminal has one
  // and no margins stand (a terminal may scroll the whole width for it).
  int edge_row = s.amount > 0 ? bottom : top, edge_col = s.margins ? left : 0;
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

  // The record moves the rows as the terminal did (whole, or between the
  // margins); the rows scrolled in are blank in the fill, or not known.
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

void draw_notice(Frame& f) {
  WriterState& w = f.w;
  const TerminalCaps& c = w.caps;
  std::vector<std::string> text = notice_lines(c.cols, c.rows);
  whole_region(f);
  reset_pen(f);
  f.out += c.clear;
  int top = c.rows > int(text.size()) ? (c.rows - int(text.size())) / 2 : 0;
  for (int i = 0; i < int(text.size()) && top + i < c.rows; i++) {
    int left = c.cols > int(text[i].size()) ? (c.cols - int(text[i].size())) / 2 : 0;
    f.out += with(c.cup, top + i, left);
    f.out += text[i].substr(0, std::size_t(c.cols));
  }
  w.row = w.col = -1;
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

}  // namespace

std::vector<std::string> notice_lines(int cols, int rows) {
  // A size stays one word: "80 x 25" is never cut.
  const char kGlue = 1;
  auto size = [&](int c, int r) {
    return std::to_string(c) + kGlue + "x" + kGlue + std::to_string(r);
  };
  std::string text = "quox2 needs a terminal of at least " + size(SCREEN_COLS, SCREEN_ROWS) +
                     "; this one is " + size(cols, rows) + ". To leave: Ctrl-C, or Esc then y.";
  std::vector<std::string> out;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && int(line.size() + 1 + word.size()) > cols) {
      out.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) out.push_back(line);
  for (std::string& l : out)
    for (char& ch : l)
      if (ch == kGlue) ch = ' ';
  return out;
}

void writer_reset(WriterState& w, const TerminalCaps& caps) {
  w.caps = caps;
  w.cup = move_code(caps.cup);
  w.hpa = move_code(caps.hpa);
  w.vpa = move_code(caps.vpa);
  w.cuf = move_code(caps.cuf);
  w.cub = move_code(caps.cub);
  w.cud = move_code(caps.cud);
  w.cuu = move_code(caps.cuu);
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
  } else {
    Scroll s;
    if (scrolling && !w.caps.csr.empty() && recorded_scroll(w, m, &s)) scroll_rows(f, m, s);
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

std::string writer_whole_region(const WriterState& w) {
  std::string out = w.caps.margins ? kMarginModeOff : "";
  out += w.caps.smam;
  if (!w.caps.csr.empty() && w.caps.rows > 0) out += with(w.caps.csr, 0, w.caps.rows - 1);
  return out;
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
