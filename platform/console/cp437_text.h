// SPDX-License-Identifier: GPL-2.0-or-later
// UTF-8 text made into code page 437 bytes, one a character: how the build
// tools turn the editable sources (articles, pictures) into the bytes the
// program shows, and how the tests say what those bytes should be.
#pragma once

#include <string>
#include <string_view>

struct Cp437Text {
  enum class Fault {
    kNone,
    kBadUtf8,     // bytes that are not UTF-8, or a character cut short
    kNotInCp437,  // a character code page 437 has no byte for
  };
  // The bytes of the characters before the first fault; all of them when
  // there is none.
  std::string bytes;
  Fault fault = Fault::kNone;
  char32_t character = 0;  // kNotInCp437: the character that stopped it
};

// Converts `text` up to its first fault. Control characters (a tab
// included) are not in the table, so they stop it as kNotInCp437.
Cp437Text cp437_from_utf8(std::string_view text);
