// SPDX-License-Identifier: GPL-2.0-or-later
#include "testing/escapes.h"

namespace testkit {

void EscapeTokenizer::reset() {
  state_ = State::kGround;
  held_.clear();
  // params_end_ can stay stale: feed() sets it again as each CSI begins.
  malformed_ = interrupted_ = false;
}

std::string strip_escapes(std::string_view bytes) {
  std::string out;
  EscapeTokenizer tokens;
  tokens.feed(bytes, [&](const EscapeToken& t) {
    // Controls inside a sequence come as their own tokens, so ESC [ 3 LF 1 m still leaves the LF.
    if (t.kind == EscapeToken::Kind::kText || t.kind == EscapeToken::Kind::kControl) out += t.bytes;
  });
  return out;
}

}  // namespace testkit
