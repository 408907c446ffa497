// SPDX-License-Identifier: GPL-2.0-or-later
// The session and the port, the terminal port's top room: the session that
// alone puts the terminal in its modes and writes to it (terminal_session.cpp),
// plain output before and after the full screen (terminal_plain.cpp), the
// signals that give the terminal back on every way out
// (terminal_signals.cpp), and the port that reads the terminal and waits
// (terminal_port.cpp). What they share of each other is here; the rest of
// the program sees the port through platform/device/port.h and
// platform/console/device.h.
#pragma once

#include <signal.h>

#include <cstdio>
#include <string>

// --- the session (terminal_session.cpp) -----------------------------------------
// The one owner of the terminal's state and phase: plain output, the full
// screen, or the full screen given back to the shell by Ctrl-Z; the one
// place bytes are written to the terminal.
// Terminfo, raw input, alternate screen, mouse reporting; on failure
// nothing is left changed and `why` says what failed.
bool screen_open(std::string* why);
void screen_close();  // back to the normal screen, modes as they were
// The screen writer alone on `out`, for tools that check what it writes:
// no terminal modes, no signals, no mouse; the size comes from LINES and
// COLUMNS. The entry read for `term` stays loaded for the next stream of
// the same. Closed by screen_close_stream, which flushes `out`.
bool screen_open_stream(const char* term, FILE* out, FILE* in);
void screen_close_stream();
void screen_present();  // the console model to the terminal; nothing when unchanged
void screen_resized();  // the terminal's size changed: redraw whole
void screen_suspend();  // Ctrl-Z: the terminal as the shell had it
void screen_resume();   // after SIGCONT: our modes back, redraw whole
void screen_bell();     // on the full screen, or in plain output to a terminal
// The terminal was asked (on opening, xterm's kind only) whether it has
// left and right margins, and said yes: line steps may use them now.
bool screen_asked_for_margins();
void screen_grant_margins();
bool screen_is_open();  // full screen, not suspended
bool screen_up();       // full screen or suspended: not plain output
// Where the 80 x 25 screen stands in the terminal (0-based offsets).
int screen_origin_col();
int screen_origin_row();
// Plain output's bytes to standard output, as they are, waiting for room as
// a blocking write would; false, with errno saying why, when they could not
// all be written.
bool session_write(const std::string& bytes);
// The bytes that put the terminal back, written by the fatal-signal
// handlers (session_write_restore): the session's own while the screen is
// up, plain output's (the cursor shown) before and after.
void session_set_restore(const std::string& bytes);
// For a dying signal handler, async-signal-safe: the restore bytes written,
// then the terminal's modes (termios and file flags) as they were.
void session_write_restore();
void session_restore_modes();

// --- plain output (terminal_plain.cpp) -------------------------------------------
// The help text, the messages, the banner and the closing screen, in the
// user's normal screen; each does nothing while the screen is up.
void plain_write(const char* bytes, std::size_t length);
void plain_clear();
void plain_cursor(bool visible);
void plain_note(const char* line);  // one line on standard error
// Plain output's own record: the cursor hidden, the cursor left inside a line.
void plain_at_exit();       // a line end after output that ended inside a line
void plain_screen_taken();  // the closing screen starts on a cleared screen
void plain_screen_given();  // the cursor hidden again for the closing screen
void plain_stop();          // Ctrl-Z before or after the full screen: the cursor shown
void plain_continue();      // and hidden again on return

// --- signals (terminal_signals.cpp) ----------------------------------------------
void signals_install();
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
