// SPDX-License-Identifier: GPL-2.0-or-later
// A terminal's output read for one rule: once a glyph is written in the
// last column the cursor waits to wrap, and terminals disagree on where a
// relative step from there goes (kitty takes a backspace to the last
// column, xterm to the one before). So until a move that sets the column
// (a cursor address, a column address, a carriage return, a region set,
// a cursor restore), no backspace, CUF, CUB, HPR or line feed may come.
#pragma once

#include <string>
#include <string_view>

#include "testing/escapes.h"

namespace testkit {

// Follows one terminal's output, frame after frame, as the terminal would.
class PendingWrapWatch {
 public:
  explicit PendingWrapWatch(int cols) : cols_(cols) {}
  // "" while the output so far keeps the rule, else what first broke it
  // and where (counted in these bytes). The column is followed from the
  // first address; what comes before it is not judged.
  std::string feed(std::string_view bytes);

 private:
  void glyphs(int n);
  void set(int col);
  void step(int by, const char* what, std::size_t at);

  int cols_;
  int col_ = -1;  // 0-based; -1 when not known
  bool waiting_ = false;
  std::string broken_;
  EscapeTokenizer tokens_;
};

}  // namespace testkit
