// SPDX-License-Identifier: GPL-2.0-or-later
// A real terminal emulator (libvterm) read back cell by cell: what a
// terminal shows of a program's output. libvterm 0.1.4's faults are made up
// for here, once: a repeat (REP, CSI n b) is spelled out before it sees it,
// a UTF-8 character split between two writes waits until it is whole, and
// the cursor's visibility is followed from the bytes as xterm has it, and
// so are left and right margins (DECSLRM): libvterm scrolls between them
// but lets the cursor and the text through them.
#pragma once

#include <vterm.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testing/escapes.h"

namespace testkit {

using Clock = std::chrono::steady_clock;

struct Color {
  enum class Kind { Default, Indexed, Rgb };
  Kind kind = Kind::Default;
  int index = -1;               // palette index 0-255 when kind is Indexed
  uint8_t r = 0, g = 0, b = 0;  // as the emulator would paint it
  int ansi = -1;                // 0-15 when it is one of the 16 ANSI colours, else -1
};

// The palette index a colour was given, or -1 for the default colour and a
// direct one.
inline int palette_index(const Color& c) {
  return c.kind == Color::Kind::Indexed ? c.index : -1;
}

struct Cell {
  std::string ch = " ";   // UTF-8; a blank for a cell never written, "" for a wide one's right half
  char32_t glyph = U' ';  // its first character
  Color fg, bg;
  bool bold = false;
  bool reverse = false;
  int width = 1;
};

// What a cell shows, less its text and its colours' RGB: cheap enough to
// look at every cell of the screen after every frame (the fuzz targets).
struct Look {
  char32_t glyph = U' ';  // the first character
  int fg = -1, bg = -1;   // palette_index() of the colours
  bool bold = false;
  bool reverse = false;
  int width = 1;
};

struct Pos {
  int col = 1, row = 1;  // 1-based
  bool operator==(const Pos&) const = default;
};

// A change of a terminal property (cursor visibility, alternate screen,
// mouse mode, ...), with the offset and time the feeder gave for the bytes
// that carried it (of the sequence itself for the cursor's visibility).
struct PropChange {
  VTermProp prop;
  int value;  // the boolean or number; 0 for strings
  size_t offset;
  Clock::time_point at;
};

class Emulator {
 public:
  Emulator(int rows, int cols, bool utf8);
  ~Emulator();
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  // A fresh terminal: blank, default modes, cursor visible at the top left.
  void reset();
  // The program's output; `offset` and `at` (where it starts in the
  // caller's log, when it came) go into prop_changes().
  void feed(std::string_view bytes, size_t offset = 0, Clock::time_point at = {});
  // Bytes drawn by someone else sharing the terminal, straight to libvterm.
  void scribble(std::string_view bytes);
  // Where the terminal's answers to queries go (none by default).
  void on_reply(std::function<void(const char*, size_t)> reply) { reply_ = std::move(reply); }
  void resize(int rows, int cols);

  // Rows and columns from 1.
  int cols() const;
  int rows() const;
  std::string row_text(int row, bool trim = true) const;
  std::string screen_text() const;  // all rows, trimmed, joined by '\n'
  bool screen_contains(const std::string& needle) const;
  Cell cell(int col, int row) const;  // throws std::out_of_range outside the screen
  Look look(int col, int row) const;  // as cell()
  Pos cursor() const;
  bool cursor_visible() const { return cursor_visible_; }
  bool altscreen() const { return altscreen_; }
  int mouse_mode() const { return mouse_mode_; }  // VTERM_PROP_MOUSE_*
  const std::string& title() const { return title_; }
  const std::vector<std::string>& scrollback() const { return scrollback_; }
  const std::vector<PropChange>& prop_changes() const { return prop_changes_; }
  bool ever_had(VTermProp prop, int value) const;
  size_t damage_count() const { return damage_count_; }
  // The first and last row (from 1) libvterm has redrawn anything in since
  // forget_damage() (or the reset); first > last for none.
  std::pair<int, int> damaged_rows() const { return {damage_top_ + 1, damage_bottom_}; }
  void forget_damage() { damage_top_ = damage_bottom_ = 0; }
  // The ANSI colour 0-15 a colour looks like (by its RGB), or -1; the
  // default colour is none.
  int looks_ansi(const Color& c) const;

 private:
  static int on_damage(VTermRect rect, void* user);
  static int on_settermprop(VTermProp prop, VTermValue* val, void* user);
  static int on_pushline(int cols, const VTermScreenCell* cells, void* user);
  static void on_output(const char* s, size_t len, void* user);
  void take(const EscapeToken& t, size_t offset, Clock::time_point at, std::string& out);
  bool within_margins(const EscapeToken& t, std::string& out);
  void margins_from(const EscapeToken& t);
  int flushed_cursor_col(std::string& out);
  Color convert(const VTermColor& color) const;
  VTermScreenCell raw_cell(int col, int row) const;

  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  bool utf8_;
  std::function<void(const char*, size_t)> reply_;
  EscapeTokenizer tokens_;
  std::string utf8_held_;  // a character cut by the end of a write, for the next one
  std::string shown_;      // what a write passes to libvterm: one buffer for every write
  std::string last_char_;  // the last graphic character, for REP
  // Left and right margins (0-based columns) under mode 69; a glyph written
  // at the right one leaves the cursor there, waiting to wrap.
  bool margin_mode_ = false;
  int margin_left_ = 0, margin_right_ = -1;
  bool margin_wrap_pending_ = false;
  bool autowrap_ = true;  // DECAWM: without it a glyph at the margin stays there
  size_t feeding_offset_ = 0;
  Clock::time_point feeding_at_;

  bool cursor_visible_ = true;
  bool altscreen_ = false;
  int mouse_mode_ = VTERM_PROP_MOUSE_NONE;
  std::string title_;
  std::vector<std::string> scrollback_;
  std::vector<PropChange> prop_changes_;
  size_t damage_count_ = 0;
  int damage_top_ = 0, damage_bottom_ = 0;  // rows [top, bottom) from 0; empty when equal
};

std::string to_string(const Color& color);

// Readable values in test failure messages.
void PrintTo(const Pos& pos, std::ostream* os);
void PrintTo(const Color& color, std::ostream* os);

}  // namespace testkit
