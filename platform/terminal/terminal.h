// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal port's parts, shared between its files: what the terminal
// is, the session that owns the terminal's modes and screen, plain output,
// the signal handling that restores the terminal on every way out, and the
// port's start.
#pragma once

#include <signal.h>

#include <cstdio>
#include <string>

#include "platform/terminal/input_decoder.h"

// --- what the terminal is (terminal_info.cpp) ---------------------------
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
struct TerminalCaps;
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

// --- the session (terminal_session.cpp) ---------------------------------
// The one owner of the terminal's state and phase: plain output, the full
// screen, or the full screen given back to the shell by Ctrl-Z.
// Terminfo, raw input, alternate screen, mouse reporting; on failure
// nothing is left changed and `why` says what failed.
bool screen_open(std::string* why);
void screen_close();  // back to the normal screen, modes as they were
// The screen writer alone on a stream, for tools that check what it writes:
// no terminal modes, no signals, no mouse; the size comes from LINES and COLUMNS.
// The entry read for `term` stays loaded for the next stream of the same.
bool screen_open_stream(const char* term, FILE* out, FILE* in);
void screen_present();  // the console model to the terminal; nothing when unchanged
void screen_resized();  // the terminal's size changed: redraw whole
void screen_suspend();  // Ctrl-Z: the terminal as the shell had it
void screen_resume();   // after SIGCONT: our modes back, redraw whole
void screen_bell();
// The terminal was asked (on opening, xterm's kind only) whether it has
// left and right margins, and said yes: line steps may use them now.
bool screen_asked_for_margins();
void screen_grant_margins();
bool screen_is_open();  // full screen, not suspended
bool screen_up();       // full screen or suspended: not plain output
// Where the 80 x 25 screen stands in the terminal (0-based offsets).
int screen_origin_col();
int screen_origin_row();

// --- plain output (terminal_plain.cpp) ---------------------------------------
// Plain output's own record: the cursor hidden, the cursor left inside a line.
void plain_at_exit();       // a line end after output that ended inside a line
void plain_screen_taken();  // the closing screen starts on a cleared screen
void plain_screen_given();  // the cursor hidden again for the closing screen
void plain_stop();          // Ctrl-Z before or after the full screen: the cursor shown
void plain_continue();      // and hidden again on return

// --- the port (terminal_port.cpp) -------------------------------------------
// Sets the port up at first use: waits to be in the foreground, looks at the
// terminal once, takes its signals. Every device and port call makes sure of
// it; the screen writer on a stream (screen_open_stream) does not.
void terminal_start();

// --- signals (terminal_signals.cpp) -----------------------------------------
void signals_install();
// The bytes that put the terminal back, written by the fatal-signal
// handlers; set whenever the phase changes.
void signals_set_restore(const std::string& bytes);
// Saved terminal modes for the handlers to put back (from tcgetattr).
void signals_save_modes();
void signals_restore_modes();
// The terminal's answers to the questions just asked are due within `ms`:
// until signals_answers_in, a fatal signal reads them away first, up to
// that deadline, so that the shell does not read them as typed.
void signals_await_answers(int ms);
void signals_answers_in();
// Every byte read from the terminal, for the above. While the answers are
// awaited the signals are held from before the read (signals_hold, true
// when they are) until its bytes are followed: a signal that came while
// reading would otherwise wait for answers already read.
bool signals_hold(sigset_t* old);
void signals_input_read(const char* bytes, std::size_t length, const sigset_t* held);
// After a stop by the default action, our handler takes Ctrl-Z again.
void signals_rearm_stop();
// Flags set by the handlers, read and cleared by the device.
bool signals_take_stop();
bool signals_take_continue();
bool signals_take_resize();
// A descriptor that becomes readable when a handler has set a flag.
int signals_wakeup_fd();
void signals_drain_wakeup();
// The terminal went away: restore what can be, and end.
[[noreturn]] void terminal_gone();

// Whether two descriptors are open on the same terminal.
bool same_terminal(int a, int b);
// Every byte, waiting for room as a blocking write would; false, with errno
// saying why, when they could not all be written.
bool write_all(int fd, const std::string& bytes);
