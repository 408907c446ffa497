// The emulator behind ShownScreen.
#include "fuzz/shown_screen.h"

#include <cstdlib>

#include "fuzz/check.h"
#include "platform/console_model.h"

namespace {

// Runs the writer's bytes through libvterm and reads the resulting screen back. Input goes through
// expand_repeats before the emulator sees it, and the last graphic character is kept between
// feeds, so a repeat may open a later chunk. Cells and the cursor position are read from the
// emulator on request, while cursor visibility is tracked by a callback. Rows and columns are
// 1-based outside and 0-based in libvterm.
int palette_index(const VTermColor& c, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
  return -1;  // the writer never asks for direct colours
}

}  // namespace

ShownScreen::ShownScreen(bool utf8, int rows, int cols) {
  vt_ = vterm_new(rows, cols);
  FUZZ_CHECK(vt_ != nullptr);
  vterm_set_utf8(vt_, utf8);
  screen_ = vterm_obtain_screen(vt_);
  // Static because libvterm keeps the pointer to this table rather than a copy.
  static const VTermScreenCallbacks callbacks = {
      nullptr, nullptr, nullptr, &ShownScreen::on_termprop, nullptr, nullptr, nullptr, nullptr};
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  // Gives libvterm a second buffer, without which ESC [ ? 1049 h would not switch screens.
  vterm_screen_enable_altscreen(screen_, 1);
  reset();
}

ShownScreen::~ShownScreen() {
  // Frees the screen as well, so screen_ needs no release of its own.
  vterm_free(vt_);
}

void ShownScreen::reset() {
  vterm_screen_reset(screen_, 1);
  cursor_visible_ = true;
  // With no character remembered, a repeat right after a reset writes nothing.
  last_char_.clear();
}

void ShownScreen::feed(const std::string& bytes) {
  std::string expanded = expand_repeats(bytes);
  vterm_input_write(vt_, expanded.data(), expanded.size());
  vterm_screen_flush_damage(screen_);
}

// libvterm 0.1.4 gets REP (CSI n b) wrong when the repeat ends in the
// second-to-last column: the next character goes to the following row. So
// each REP becomes the character it repeats, written out n times.
std::string ShownScreen::expand_repeats(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    unsigned char b = static_cast<unsigned char>(bytes[at]);
    if (b == 0x1b && at + 1 < bytes.size() && bytes[at + 1] == '[') {
      std::size_t end = at + 2;
      while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] <= 0x3F) end++;
      if (end < bytes.size() && bytes[end] == 'b') {
        int count = std::atoi(bytes.substr(at + 2, end - at - 2).c_str());
        // An x followed by ESC [ 79 b gives a count of 79 and 79 more copies, 80 in all; a missing
        // or zero count repeats once.
        for (int i = 0; i < (count > 0 ? count : 1); i++) out += last_char_;
      } else {
        // If the input ends inside the sequence, end + 1 is one too far; append stops at the end
        // of the string.
        out.append(bytes, at, end + 1 - at);
      }
      at = end + 1;
    } else if (b == 0x1b) {
      // ESC ( B and the like: two or three bytes, none of them graphic.
      std::size_t length =
          at + 1 < bytes.size() && (bytes[at + 1] == '(' || bytes[at + 1] == ')') ? 3 : 2;
      out.append(bytes, at, length);
      at += length;
    } else if (b < 0x20 || b == 0x7f) {
      out += char(b);
      at++;
    } else {
      std::size_t length = 1;  // a whole UTF-8 character
      while (at + length < bytes.size() && (bytes[at + length] & 0xC0) == 0x80) length++;
      last_char_.assign(bytes, at, length);
      out.append(bytes, at, length);
      at += length;
    }
  }
  return out;
}

ShownCell ShownScreen::cell(int col, int row) const {
  VTermScreenCell c;
  // Fails for a position outside the screen; cell(1, 1) asks for row 0, column 0.
  FUZZ_CHECK(vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &c));
  ShownCell out;
  out.glyph = c.chars[0] == 0 ? U' ' : char32_t(c.chars[0]);
  out.width = c.width;
  out.fg = palette_index(c.fg, true);
  out.bg = palette_index(c.bg, false);
  out.bold = c.attrs.bold;
  out.reverse = c.attrs.reverse;
  return out;
}

int ShownScreen::cursor_col() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

int ShownScreen::cursor_row() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int ShownScreen::on_termprop(VTermProp prop, VTermValue* value, void* user) {
  if (prop == VTERM_PROP_CURSORVISIBLE)
    static_cast<ShownScreen*>(user)->cursor_visible_ = value->boolean;
  return 1;
}
