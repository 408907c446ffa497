// What a terminal shows after the screen writer's output: the bytes run
// through a real terminal emulator (libvterm), 80 x 25 unless told, read
// back cell by cell.
#pragma once

#include <vterm.h>

#include <string>

struct ShownCell {
  char32_t glyph;  // ' ' for a cell never written
  int width;
  int fg, bg;  // palette index 0-255, or -1 for the terminal's default colour
  bool bold, reverse;
};

class ShownScreen {
 public:
  explicit ShownScreen(bool utf8, int rows = 25, int cols = 80);
  ~ShownScreen();
  ShownScreen(const ShownScreen&) = delete;
  ShownScreen& operator=(const ShownScreen&) = delete;

  // A fresh terminal: blank, default modes, cursor visible at the top left.
  void reset();
  // Bytes the writer sent (already checked against the allow-list).
  void feed(const std::string& bytes);
  // 1-based, as the console counts.
  ShownCell cell(int col, int row) const;
  int cursor_col() const;
  int cursor_row() const;
  bool cursor_visible() const { return cursor_visible_; }

 private:
  static int on_termprop(VTermProp prop, VTermValue* value, void* user);
  std::string expand_repeats(const std::string& bytes);
  VTerm* vt_;
  VTermScreen* screen_;
  bool cursor_visible_ = true;
  std::string last_char_;  // the last graphic character written, for REP
};
