// SPDX-License-Identifier: GPL-2.0-or-later
// Paths and words handed to /bin/sh (std::system, popen, sh -c, a tmux
// pane's command): each one quoted, so that a clone or a temporary folder
// whose path holds a space, a quote or a $ stays one word.
#pragma once

#include <string>
#include <string_view>

namespace testkit {

// `word` in single quotes, each single quote in it spelled '\''.
inline std::string shell_quoted(std::string_view word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace testkit
