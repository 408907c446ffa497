// SPDX-License-Identifier: GPL-2.0-or-later
#include "testing/emulator.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "platform/console/glyphs.h"

namespace testkit {
namespace {

// libvterm marks the right half of a double-width character this way.
constexpr uint32_t kWideRightHalf = 0xFFFFFFFF;

// Joins the base character with its combining marks, up to the first zero entry. A cell never
// written gives a blank so that columns keep their place, and the right half of a wide character
// gives nothing so that its text appears once in a row.
std::string cell_chars(const VTermScreenCell& cell) {
  if (cell.chars[0] == 0) return " ";
  if (cell.chars[0] == kWideRightHalf) return "";
  std::string out;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i)
    utf8_append(out, char32_t(cell.chars[i]));
  return out;
}

std::string rtrim(std::string s) {
  // On an empty or all-blank string find_last_not_of gives npos, and npos + 1 wraps to 0, so
  // everything is erased. "ab  " gives 1 + 1 and keeps two characters.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// True for an empty string too, so a sequence without parameters passes. A ';' or a leading '?'
// makes it false.
bool all_digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The numbers of a CSI sequence's parameters, a leading '?' left aside; an
// empty one is 0.
std::vector<long> csi_numbers(std::string_view p) {
  if (!p.empty() && p[0] == '?') p.remove_prefix(1);
  // "?7;69" gives {7, 69}, "5;" gives {5, 0} and "" gives {0}: the result has at least one number.
  std::vector<long> numbers;
  while (true) {
    // Without a further ';' find gives npos, which min cuts to the length left, and that marks the
    // last number.
    size_t end = std::min(p.find(';'), p.size());
    numbers.push_back(std::atol(std::string(p.substr(0, end)).c_str()));
    if (end == p.size()) return numbers;
    p.remove_prefix(end + 1);
  }
}

}  // namespace

// The callbacks carry `this`, so the object must stay at one address. reset() comes last because
// it needs the screen and clears what the callbacks record while it runs.
Emulator::Emulator(int rows, int cols, bool utf8) : utf8_(utf8) {
  vt_ = vterm_new(rows, cols);
  if (vt_ == nullptr) throw std::runtime_error("vterm_new");
  vterm_set_utf8(vt_, utf8);
  vterm_output_set_callback(vt_, &Emulator::on_output, this);
  screen_ = vterm_obtain_screen(vt_);
  // Without the alternate buffer libvterm's screen layer refuses the switch to it.
  vterm_screen_enable_altscreen(screen_, 1);
  // libvterm keeps the pointer and not a copy, so the table has to outlive every emulator. It
  // holds no state of its own and one serves them all.
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks cb{};
    cb.damage = &Emulator::on_damage;
    cb.settermprop = &Emulator::on_settermprop;
    cb.sb_pushline = &Emulator::on_pushline;
    return cb;
  }();
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  reset();
}

// Frees the screen as well, since it belongs to the VTerm.
Emulator::~Emulator() {
  vterm_free(vt_);
}

// libvterm is reset first: its callbacks write to the title, modes, history and damage fields,
// which are then put back to their starting values. The reply callback stays.
void Emulator::reset() {
  vterm_screen_reset(screen_, 1);
  tokens_.reset();
  utf8_held_.clear();
  last_char_.clear();
  margin_mode_ = margin_wrap_pending_ = false;
  autowrap_ = true;
  margin_left_ = 0;
  margin_right_ = -1;
  cursor_visible_ = true;
  altscreen_ = false;
  mouse_mode_ = VTERM_PROP_MOUSE_NONE;
  title_.clear();
  scrollback_.clear();
  prop_changes_.clear();  // the reset's own settings are no program's doing
  damage_count_ = 0;
  forget_damage();
}

void Emulator::feed(std::string_view bytes, size_t offset, Clock::time_point at) {
  feeding_offset_ = offset;
  feeding_at_ = at;
  // The fuzz targets feed a frame after every input: reusing the buffer
  // spares them an allocation of the frame's size each time.
  std::string& shown = shown_;
  // Bytes held back by the last write come before the new ones, as they did in the program's
  // output.
  shown.assign(utf8_held_);
  utf8_held_.clear();
  // take() appends to `shown` what libvterm is to read, which may differ from the program's bytes.
  tokens_.feed(bytes, [&](const EscapeToken& t) { take(t, offset, at, shown); });
  // libvterm 0.1.4 shows a UTF-8 character split between two writes as
  // replacement characters, so the end of an unfinished one waits.
  if (utf8_) {
    // Steps back over at most three continuation bytes (10xxxxxx), as a UTF-8 character has no
    // more than four bytes.
    size_t start = shown.size(), continuation = 0;
    while (start > 0 && continuation < 3 && ((unsigned char)shown[start - 1] & 0xC0) == 0x80) {
      --start;
      ++continuation;
    }
    if (start > 0) {
      unsigned char lead = (unsigned char)shown[start - 1];
      // The lead byte tells the length. If `shown` ends in E2 94, one continuation byte was
      // counted and three bytes are needed, so 1 + 1 < 3 and both wait for the next write. ASCII
      // needs 1 and is not held.
      size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      if (need > 1 && continuation + 1 < need) {
        utf8_held_ = shown.substr(start - 1);
        shown.resize(start - 1);
      }
    }
  }
  vterm_input_write(vt_, shown.data(), shown.size());
  vterm_screen_flush_damage(screen_);
}

// The cursor's column (0-based) once everything so far is through libvterm.
int Emulator::flushed_cursor_col(std::string& out) {
  // libvterm knows the position only after reading the pending output. `out` is then emptied, or
  // feed() would write the same bytes twice.
  vterm_input_write(vt_, out.data(), out.size());
  out.clear();
  VTermPos p;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
  return p.col;
}

// Mode 69 and the margins it allows, as the program sets them.
void Emulator::margins_from(const EscapeToken& t) {
  // Only takes note: the sequence still goes on to libvterm, which needs it for scrolling between
  // the margins.
  if (t.kind != EscapeToken::Kind::kCsi || t.malformed || !t.intermediates.empty()) return;
  if (t.final != 'h' && t.final != 'l' && t.final != 's') return;  // before the numbers are read
  bool is_private = t.params.rfind('?', 0) == 0;
  std::vector<long> numbers = csi_numbers(t.params);
  if (is_private && (t.final == 'h' || t.final == 'l')) {
    // One sequence may carry several modes, as "?7;69h" does. Setting mode 69 drops earlier
    // margins just as clearing it does.
    for (long n : numbers) {
      if (n == 7) autowrap_ = t.final == 'h';
      if (n == 69) {
        margin_mode_ = t.final == 'h';
        margin_left_ = 0;
        margin_right_ = -1;
      }
    }
  } else if (!is_private && t.final == 's' && margin_mode_) {
    // Without mode 69 this sequence saves the cursor, hence the test above. A missing or zero
    // number means the edge of the screen. At 80 columns "5;40" is kept as 4 and 39, and "1;80" as
    // 0 and -1. A left margin not below the right one leaves the old pair in force.
    int left = numbers.size() > 0 && numbers[0] > 0 ? int(numbers[0]) : 1;
    int right = numbers.size() > 1 && numbers[1] > 0 ? int(numbers[1]) : cols();
    if (right > cols()) right = cols();
    if (left < right) {  // the whole width is as good as none
      bool whole = left == 1 && right == cols();
      margin_left_ = whole ? 0 : left - 1;
      margin_right_ = whole ? -1 : right - 1;
    }
  }
}

// xterm's rules at left and right margins that libvterm 0.1.4 lacks: a
// relative move inside them stops at them (CUF, CUB, BS, CR), and a glyph
// written at the right margin leaves the cursor there, the next glyph
// wrapping to the left margin of the next line. True when `t` was handled.
bool Emulator::within_margins(const EscapeToken& t, std::string& out) {
  using Kind = EscapeToken::Kind;
  // -1 stands for no margins, and libvterm then gets the token as it came.
  if (margin_right_ < 0) return false;
  // An absolute column move, which leaves the row alone; the sequence counts from 1.
  auto column = [](int col) { return "\x1b[" + std::to_string(col + 1) + "G"; };
  if (t.kind == Kind::kText) {
    // Goes character by character, because each one may land on the right margin and make the next
    // one wrap.
    for (size_t i = 0; i < t.bytes.size();) {
      size_t n = 1;
      while (utf8_ && i + n < t.bytes.size() && ((unsigned char)t.bytes[i + n] & 0xC0) == 0x80) ++n;
      if (margin_wrap_pending_) {
        // The wrap owed by the previous glyph: first the column, then a line feed, which scrolls
        // when the cursor is on the region's bottom line.
        out += column(margin_left_) + "\n";
        margin_wrap_pending_ = false;
      }
      int col = flushed_cursor_col(out);
      out += t.bytes.substr(i, n);
      // libvterm would step past the margin here, so the cursor is put back. At the screen's last
      // column it stays there by itself and needs no correction.
      if (col == margin_right_ && margin_right_ < cols() - 1) {
        out += column(margin_right_);
        margin_wrap_pending_ = autowrap_;
      }
      i += n;
    }
    return true;
  }
  bool sgr = t.kind == Kind::kCsi && t.final == 'm';
  // Colour changes and strings leave a pending wrap standing; other tokens that reach this point
  // cancel it.
  if (!sgr && t.kind != Kind::kString) margin_wrap_pending_ = false;
  bool csi =
      t.kind == Kind::kCsi && !t.malformed && t.intermediates.empty() && all_digits(t.params);
  bool forward = csi && t.final == 'C';
  bool back = (csi && t.final == 'D') || (t.kind == Kind::kControl && t.final == '\b');
  bool home = t.kind == Kind::kControl && t.final == '\r';
  if (!forward && !back && !home) return false;
  // No number, or 0, counts as 1, and so does a backspace.
  long n = csi && !t.params.empty() ? std::atol(std::string(t.params).c_str()) : 1;
  if (n < 1) n = 1;
  int col = flushed_cursor_col(out);
  int target;
  if (forward) {
    // A cursor already right of the margin is stopped by the screen's edge instead. With margins 4
    // and 39, ten forward from 35 ends at 39, but from 50 at 60.
    int stop = col <= margin_right_ ? margin_right_ : cols() - 1;
    target = int(std::min<long>(col + n, stop));
  } else {
    // The same to the left: with left margin 4, a carriage return from column 20 goes to 4, and
    // from column 2 to 0.
    int stop = col >= margin_left_ ? margin_left_ : 0;
    target = home ? stop : int(std::max<long>(col - n, stop));
  }
  // Replaces the original move, so the caller must not write the token as well.
  out += column(target);
  return true;
}

// One token of the program's output on its way to libvterm: repeats spelled
// out, the cursor's visibility followed, margins kept as xterm keeps them.
void Emulator::take(const EscapeToken& t, size_t offset, Clock::time_point at, std::string& out) {
  using Kind = EscapeToken::Kind;
  margins_from(t);
  // Text is left for its own case below, which must note the last character before the margins are
  // applied.
  if (t.kind != Kind::kText && within_margins(t, out)) return;
  // Records each request to show or hide, even one that changes nothing, at the offset of the
  // sequence's last byte.
  auto cursor_shown = [&](bool show) {
    cursor_visible_ = show;
    prop_changes_.push_back({VTERM_PROP_CURSORVISIBLE, show ? 1 : 0, offset + t.end - 1, at});
  };
  switch (t.kind) {
    case Kind::kText: {
      // The last graphic character; UTF-8 continuation bytes join their character.
      size_t start = t.bytes.size();
      while (start > 0 && utf8_ && ((unsigned char)t.bytes[start - 1] & 0xC0) == 0x80) --start;
      // `start - 1` is where the last character begins. A token of continuation bytes alone finds
      // no beginning and completes the character already noted.
      if (start > 0) {
        last_char_.assign(t.bytes.substr(start - 1));
      } else {
        last_char_ += t.bytes;
      }
      if (!within_margins(t, out)) out += t.bytes;
      return;
    }
    case Kind::kCsi:
      if (t.final == 'b' && !t.malformed && t.intermediates.empty() && all_digits(t.params)) {
        // libvterm 0.1.4 loses or misplaces the character that follows a
        // repeat ending near the last column: it is written out instead.
        long n = std::atol(std::string(t.params).c_str());
        // "x" followed by CSI 3b becomes "xxx" more. The upper bound keeps a huge count from
        // filling memory, and before any text there is nothing to repeat.
        for (long k = 0; k < std::min(std::max(n, 1L), 65535L); ++k) out += last_char_;
        return;
      }
      if ((t.final == 'h' || t.final == 'l') && t.params.rfind('?', 0) == 0) {
        // libvterm brings the cursor's visibility back with a restored
        // cursor (DECRC, leaving the alternate screen) where xterm does not.
        std::vector<long> modes = csi_numbers(t.params);
        // Mode 25 may stand anywhere in the list. The whole sequence is still passed on for its
        // other modes.
        if (std::find(modes.begin(), modes.end(), 25) != modes.end()) cursor_shown(t.final == 'h');
      } else if (t.final == 'p' && t.params.empty() && t.intermediates == "!") {  // DECSTR
        cursor_shown(true);
      }
      out += t.bytes;
      return;
    case Kind::kEscape:
      if (t.final == 'c' && t.intermediates.empty()) cursor_shown(true);  // RIS
      out += t.bytes;
      return;
    case Kind::kControl:
    case Kind::kString:
      out += t.bytes;
      return;
  }
}

// Goes round take(), so cursor visibility, margins and the character for REP do not follow these
// bytes. Damage and the properties libvterm reports still do.
void Emulator::scribble(std::string_view bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen_);
}

void Emulator::resize(int rows, int cols) {
  vterm_set_size(vt_, rows, cols);
}

// Asked of libvterm each time, so resize() has no copy to keep in step.
int Emulator::cols() const {
  int rows, cols;
  vterm_get_size(vt_, &rows, &cols);
  return cols;
}

int Emulator::rows() const {
  int rows, cols;
  vterm_get_size(vt_, &rows, &cols);
  return rows;
}

VTermScreenCell Emulator::raw_cell(int col, int row) const {
  VTermScreenCell c;
  // libvterm itself says no to a cell outside the screen.
  if (!vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &c))
    throw std::out_of_range("cell " + std::to_string(col) + "," + std::to_string(row));
  return c;
}

std::string Emulator::row_text(int row, bool trim) const {
  if (row < 1 || row > rows()) throw std::out_of_range("row " + std::to_string(row));
  std::string out;
  for (int col = 1; col <= cols(); ++col) {
    VTermScreenCell c = raw_cell(col, row);
    out += cell_chars(c);
    // Skips the right half, which has no text of its own.
    if (c.width == 2) ++col;
  }
  return trim ? rtrim(out) : out;
}

std::string Emulator::screen_text() const {
  std::string out;
  // Blank rows stay as empty lines, so a line's number is its row; the last row gets no '\n'.
  for (int row = 1; row <= rows(); ++row) out += row_text(row) + (row < rows() ? "\n" : "");
  return out;
}

// Rows are searched untrimmed, so a needle may end in blanks. Text that runs over from one row to
// the next is not found.
bool Emulator::screen_contains(const std::string& needle) const {
  for (int row = 1; row <= rows(); ++row)
    if (row_text(row, false).find(needle) != std::string::npos) return true;
  return false;
}

Cell Emulator::cell(int col, int row) const {
  VTermScreenCell c = raw_cell(col, row);
  Cell out;
  out.ch = cell_chars(c);
  // Takes the first code point only, while `ch` has the combining marks too. For a wide
  // character's right half it holds libvterm's marker, where `ch` is empty.
  out.glyph = c.chars[0] == 0 ? U' ' : char32_t(c.chars[0]);
  out.fg = convert(c.fg);
  out.bg = convert(c.bg);
  out.bold = c.attrs.bold;
  out.reverse = c.attrs.reverse;
  out.width = c.width;
  return out;
}

Look Emulator::look(int col, int row) const {
  VTermScreenCell c = raw_cell(col, row);
  auto index = [](const VTermColor& color) {
    // A default colour carries its flag beside the indexed or RGB type, so the flag is tested
    // first.
    bool indexed = !(color.type & VTERM_COLOR_DEFAULT_MASK) && VTERM_COLOR_IS_INDEXED(&color);
    return indexed ? int(color.indexed.idx) : -1;
  };
  return Look{c.chars[0] == 0 ? U' ' : char32_t(c.chars[0]),
              index(c.fg),
              index(c.bg),
              bool(c.attrs.bold),
              bool(c.attrs.reverse),
              c.width};
}

Color Emulator::convert(const VTermColor& color) const {
  const VTermState* state = vterm_obtain_state(vt_);
  Color out;
  // The conversion overwrites its argument, and the original type is still needed below.
  VTermColor rgb = color;
  vterm_state_convert_color_to_rgb(state, &rgb);
  out.r = rgb.rgb.red;
  out.g = rgb.rgb.green;
  out.b = rgb.rgb.blue;
  // A default colour has its RGB filled in, but keeps index and ansi at -1.
  if (color.type & VTERM_COLOR_DEFAULT_MASK) return out;
  if (VTERM_COLOR_IS_INDEXED(&color)) {
    out.kind = Color::Kind::Indexed;
    out.index = color.indexed.idx;
    // Goes by the index alone: 9 gives 9, and 196 gives -1 whatever its RGB.
    out.ansi = out.index < 16 ? out.index : -1;
    return out;
  }
  out.kind = Color::Kind::Rgb;
  // `kind` has to be set before this call, since looks_ansi() answers -1 for a default colour.
  out.ansi = looks_ansi(out);
  return out;
}

// Needs an exact RGB match with the current palette; if two entries are alike, the lower index
// wins.
int Emulator::looks_ansi(const Color& c) const {
  if (c.kind == Color::Kind::Default) return -1;
  const VTermState* state = vterm_obtain_state(vt_);
  for (int i = 0; i < 16; ++i) {
    VTermColor entry;
    vterm_state_get_palette_color(state, i, &entry);
    vterm_state_convert_color_to_rgb(state, &entry);
    if (entry.rgb.red == c.r && entry.rgb.green == c.g && entry.rgb.blue == c.b) return i;
  }
  return -1;
}

Pos Emulator::cursor() const {
  VTermPos p;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
  return Pos{p.col + 1, p.row + 1};
}

// Searches the changes since the last reset, so a state that merely held from the start does not
// count.
bool Emulator::ever_had(VTermProp prop, int value) const {
  return std::any_of(prop_changes_.begin(), prop_changes_.end(),
                     [&](const PropChange& c) { return c.prop == prop && c.value == value; });
}

int Emulator::on_damage(VTermRect rect, void* user) {
  auto* self = static_cast<Emulator*>(user);
  self->damage_count_++;
  if (rect.start_row < rect.end_row) {
    // Equal bounds mean no damage yet, so the first rectangle replaces them; a plain min would
    // stick at row 0. Later ones widen a single band: [2, 4) and then [10, 12) give [2, 12), with
    // untouched rows between.
    bool none = self->damage_top_ == self->damage_bottom_;
    self->damage_top_ = none ? rect.start_row : std::min(self->damage_top_, rect.start_row);
    self->damage_bottom_ = none ? rect.end_row : std::max(self->damage_bottom_, rect.end_row);
  }
  return 1;
}

int Emulator::on_settermprop(VTermProp prop, VTermValue* val, void* user) {
  auto* self = static_cast<Emulator*>(user);
  int value = 0;
  // The value is a union, so its type decides which member may be read.
  switch (vterm_get_prop_type(prop)) {
    case VTERM_VALUETYPE_BOOL:
      value = val->boolean;
      break;
    case VTERM_VALUETYPE_INT:
      value = val->number;
      break;
    default:
      break;
  }
  // Returns before the history is written, where take() has already put this change.
  if (prop == VTERM_PROP_CURSORVISIBLE) return 1;  // followed from the bytes instead
  if (prop == VTERM_PROP_ALTSCREEN) self->altscreen_ = value != 0;
  if (prop == VTERM_PROP_MOUSE) self->mouse_mode_ = value;
  if (prop == VTERM_PROP_TITLE) self->title_ = val->string != nullptr ? val->string : "";
  // The offset is where the whole write began, not the sequence within it.
  self->prop_changes_.push_back({prop, value, self->feeding_offset_, self->feeding_at_});
  return 1;  // 0 would make libvterm ignore the change
}

// Called for a line scrolled off the top. Lines are kept oldest first, trimmed, until reset().
int Emulator::on_pushline(int cols, const VTermScreenCell* cells, void* user) {
  std::string line;
  for (int col = 0; col < cols; ++col) line += cell_chars(cells[col]);
  static_cast<Emulator*>(user)->scrollback_.push_back(rtrim(line));
  return 1;
}

void Emulator::on_output(const char* s, size_t len, void* user) {
  auto* self = static_cast<Emulator*>(user);
  // The answer is counted by `len`, and is dropped when no receiver is set.
  if (self->reply_) self->reply_(s, len);
}

// Gives "index 196" or "rgb(255,0,0) = ansi 9"; the last part appears only when an ANSI colour
// matched.
std::string to_string(const Color& color) {
  switch (color.kind) {
    case Color::Kind::Default:
      return "default";
    case Color::Kind::Indexed:
      return "index " + std::to_string(color.index);
    case Color::Kind::Rgb:
      break;
  }
  return "rgb(" + std::to_string(color.r) + "," + std::to_string(color.g) + "," +
         std::to_string(color.b) + ")" +
         (color.ansi >= 0 ? " = ansi " + std::to_string(color.ansi) : "");
}

// GoogleTest finds these by the namespace of their argument, so they must stay beside the types.
void PrintTo(const Pos& pos, std::ostream* os) {
  *os << "(col " << pos.col << ", row " << pos.row << ")";
}

void PrintTo(const Color& color, std::ostream* os) {
  *os << to_string(color);
}

}  // namespace testkit
