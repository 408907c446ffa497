// SPDX-License-Identifier: GPL-2.0-or-later
// UTF-8 text made into code page 437 bytes; apart from glyphs.cpp, so that
// the program, which never converts text this way, does not link it.
#include "platform/console/cp437_text.h"

#include "platform/console/glyphs.h"

Cp437Text cp437_from_utf8(std::string_view text) {
  Cp437Text out;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t left = text.size();
  while (left > 0) {
    char32_t ch;
    int n = utf8_decode(p, left, &ch);
    if (n <= 0) {
      out.fault = Cp437Text::Fault::kBadUtf8;
      return out;
    }
    int byte = cp437_from_unicode(ch);
    if (byte < 0) {
      out.fault = Cp437Text::Fault::kNotInCp437;
      out.character = ch;
      return out;
    }
    out.bytes += char(byte);
    p += n;
    left -= std::size_t(n);
  }
  return out;
}
