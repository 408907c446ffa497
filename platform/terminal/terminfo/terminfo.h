// SPDX-License-Identifier: GPL-2.0-or-later
// Terminfo and what else says what the terminal is: TERM, the locale, the
// descriptors (terminal_info.cpp), and which of terminfo's parameter
// strings are safe to format (terminfo_check.cpp, pure). Nothing here
// writes to the terminal.
#pragma once

#include <string>

#include "platform/terminal/decoder/input_decoder.h"
#include "platform/terminal/writer/writer.h"

// --- what the terminal is (terminal_info.cpp) ---------------------------------
struct TerminalInfo {
  bool usable;          // both ends are terminals of a known, addressable type
  std::string why_not;  // when not usable: one line for standard error
  bool utf8;            // the locale's character set is UTF-8
  bool mouse;           // the terminal can report the mouse (xterm's protocol)
  int colours;          // 0, 8, 16 or more
  bool xterm;           // TERM names xterm or a terminal that follows it
  // What the input decoder is told: the character set and the terminal's
  // own key strings, so keys work whatever the terminal sends.
  DecoderSettings input;
  // Plain-phase strings, kept because the screen frees its terminfo entry on leaving.
  std::string clear_screen_text, hide_cursor, show_cursor;
};
// Looks once, at first use; never writes anything.
const TerminalInfo& terminal_info();
// An outside value as a message may quote it: every byte that is not
// printable ASCII in a visible form (^[, \x9b).
std::string visible(const char* text);
// A terminfo number capability, or -1 when the terminal has none.
int terminal_number(const char* capname);
// A terminfo string capability, or "" when the terminal has none.
std::string terminal_string(const char* capname);
// The terminfo entry for `term` (TERM when null), for the terminal on `fd`,
// as the one terminal_string reads; freed again by terminfo_free. On
// failure errno says why where the system said (0 otherwise).
bool terminfo_load(const char* term, int fd);
void terminfo_free();

// The screen writer's capabilities from the terminfo entry set up now
// (terminfo_load), for a terminal of this size; strings it cannot format
// safely count as missing. A line feed that the terminal's output modes
// turn into a carriage return and a line feed is no single step down: say
// so in `newline_is_down`.
TerminalCaps caps_from_terminfo(bool utf8, int rows, int cols, bool newline_is_down);
// The terminal multiplexer the reader runs in, told from the environment in
// this one place: tmux where TERM is tmux..., or screen... (tmux's default)
// with TMUX set; GNU screen where TERM is screen... and STY (screen's own)
// is set, tmux or not around it.
enum class Multiplexer { kNone, kTmux, kGnuScreen };
Multiplexer multiplexer_of(const char* term, const char* tmux, const char* sty);
// tmux erases in the current background, as a terminal with bce does, though
// its terminfo entries do not say so, nor screen's, which tmux is often given:
// a terminal named tmux..., or screen... where TMUX is set and STY (GNU
// screen's own, which does not) is not.
bool erases_in_current_background(const char* term, const char* tmux, const char* sty);

// --- safe to format (terminfo_check.cpp) ---------------------------------------
// Terminfo's own interpreter (tiparm) reads a parameter as a string pointer
// where the string says %s or %l, and reads more arguments than it was
// passed where the string refers to them, so an entry written that way
// would make it read memory that is not there. True when `cap` can be
// formatted with `params` integer arguments (1 to 9): every %-sequence is
// one of terminfo's, no parameter is used as a string, none beyond `params`
// is referred to, nothing is popped that was not pushed, no division can
// trap and the conditionals nest. Anything not shown safe is refused. Pure:
// no terminfo entry is loaded for it.
bool terminfo_params_safe(const std::string& cap, int params);
