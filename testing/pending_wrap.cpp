// SPDX-License-Identifier: GPL-2.0-or-later
// The last column's rule, followed token by token (pending_wrap.h).
#include "testing/pending_wrap.h"

#include <algorithm>
#include <cstdlib>

namespace testkit {
namespace {

// The n-th parameter of a CSI (from 1), or `fallback` where it is missing or 0.
int parameter(std::string_view params, int n, int fallback) {
  std::size_t at = 0;
  for (int i = 1; i < n; i++) {
    at = params.find(';', at);
    if (at == params.npos) return fallback;
    at++;
  }
  int value = std::atoi(std::string(params.substr(at, params.find(';', at) - at)).c_str());
  return value > 0 ? value : fallback;
}

}  // namespace

void PendingWrapWatch::glyphs(int n) {
  for (int i = 0; i < n && col_ >= 0; i++) {
    if (col_ >= cols_ - 1) {
      waiting_ = true;
    } else {
      col_++;
    }
  }
}

void PendingWrapWatch::set(int col) {
  col_ = col;
  waiting_ = false;
}

void PendingWrapWatch::step(int by, const char* what, std::size_t at) {
  if (waiting_ && broken_.empty())
    broken_ = std::string(what) + " at byte " + std::to_string(at) +
              " while the cursor waits in the last column";
  if (col_ >= 0) col_ = std::max(0, std::min(cols_ - 1, col_ + by));
}

std::string PendingWrapWatch::feed(std::string_view bytes) {
  using Kind = EscapeToken::Kind;
  tokens_.feed(bytes, [&](const EscapeToken& t) {
    std::size_t at = t.end - std::min(t.end, t.bytes.size());
    switch (t.kind) {
      case Kind::kText: {
        int n = 0;  // characters, not bytes: a UTF-8 continuation byte takes no column
        for (unsigned char b : t.bytes) n += (b & 0xC0) != 0x80;
        glyphs(n);
        return;
      }
      case Kind::kControl:
        if (t.final == '\r') set(0);
        if (t.final == '\b') step(-1, "a backspace", at);
        if (t.final == '\n') step(0, "a line feed", at);
        return;
      case Kind::kCsi:
        if ((!t.params.empty() && t.params[0] == '?') || !t.intermediates.empty()) return;
        switch (t.final) {
          case 'H':
          case 'f':
            set(parameter(t.params, 2, 1) - 1);
            return;
          case 'G':
          case '`':
            set(parameter(t.params, 1, 1) - 1);
            return;
          case 'r':  // the region set: the cursor goes home
            set(0);
            return;
          case 's':  // the margins set (with parameters) send it home too
            if (!t.params.empty()) set(0);
            return;
          case 'C':
            step(parameter(t.params, 1, 1), "CUF", at);
            return;
          case 'a':
            step(parameter(t.params, 1, 1), "HPR", at);
            return;
          case 'D':
            step(-parameter(t.params, 1, 1), "CUB", at);
            return;
          case 'b':  // the last glyph repeated
            glyphs(parameter(t.params, 1, 1));
            return;
          case 'L':  // lines inserted or deleted: the column is the terminal's affair
          case 'M':
            col_ = -1;
            return;
          default:
            return;
        }
      case Kind::kEscape:
        if (t.intermediates.empty() && t.final == '8') set(-1);  // a cursor restored
        return;
      default:
        return;
    }
  });
  return broken_;
}

}  // namespace testkit
