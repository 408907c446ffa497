// SPDX-License-Identifier: GPL-2.0-or-later
// Plain output, before and after the full screen: the help text, the
// missing-file message, the banner and the closing screen, written to
// standard output as they are, in the user's normal screen and scrollback.
// The session writes them.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/console/glyphs.h"
#include "platform/terminal/session/session.h"
#include "platform/terminal/terminfo/terminfo.h"

namespace {

bool cursor_hidden = false;
bool mid_line = false;  // the last output ended inside a line
int write_error = 0;    // why standard output took not all it was given

std::string plain_text(const char* bytes, std::size_t length) {
  std::string out;
  for (std::size_t i = 0; i < length; i++) {
    unsigned char b = bytes[i];
    if (b == '\n' || b == '\r' || b == '\b') {
      out += char(b);
    } else if (b == 0x07) {
      continue;  // the console rings the bell itself
    } else if (b >= 0x20 && b < 0x7F) {
      out += char(b);
    } else if (terminal_info().utf8) {
      utf8_append(out, cp437_unicode[b]);
    } else {
      out += '?';
    }
  }
  return out;
}

// A DOS shell put its prompt on a line of its own after a program's
// output; a Unix shell starts it where the cursor is. So on a terminal,
// output that ends inside a line gets one line end before anything else
// is said, and at exit. A file or a pipe gets the bytes as they are.
void end_line() {
  if (mid_line && isatty(STDOUT_FILENO)) session_write("\n");
  mid_line = false;
}

}  // namespace

// Whatever way the run ends, a cursor hidden for the banner is shown again;
// and output that could not be written is said, with a failing status, as
// the GNU tools do: a help text lost on a full disk is no success.
void plain_at_exit() {
  end_line();
  if (cursor_hidden && !screen_up() && terminal_info().usable)
    session_write(terminal_info().show_cursor);
  cursor_hidden = false;
  if (write_error != 0) {
    std::fprintf(stderr, "quox2: standard output: %s\n", std::strerror(write_error));
    _exit(1);
  }
}

void plain_screen_taken() {
  mid_line = false;
}

void plain_screen_given() {
  if (!cursor_hidden) return;
  session_write(terminal_info().hide_cursor);
  session_set_restore(terminal_info().show_cursor);
}

void plain_stop() {
  if (!screen_up() && cursor_hidden) session_write(terminal_info().show_cursor);
}

void plain_continue() {
  if (!screen_up() && cursor_hidden) session_write(terminal_info().hide_cursor);
}

void plain_write(const char* bytes, std::size_t length) {
  if (screen_up() || length == 0) return;
  std::fflush(stdout);
  if (!session_write(plain_text(bytes, length)) && write_error == 0) write_error = errno;
  mid_line = bytes[length - 1] != '\n';
}

void plain_clear() {
  if (!screen_up() && terminal_info().usable) {
    session_write(terminal_info().clear_screen_text);
    mid_line = false;  // the cursor is home
  }
}

void plain_cursor(bool visible) {
  if (screen_up() || !terminal_info().usable) return;
  session_write(visible ? terminal_info().show_cursor : terminal_info().hide_cursor);
  cursor_hidden = !visible;
  session_set_restore(cursor_hidden ? terminal_info().show_cursor : "");
}

void plain_note(const char* line) {
  end_line();
  std::fprintf(stderr, "%s\n", line);
}
