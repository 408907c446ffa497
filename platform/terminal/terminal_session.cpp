// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal session: the one owner of what the terminal is put in and
// shows. The full-screen phase's modes (alternate screen, raw input, mouse
// reports), entered and left on every way in and out, and the frames of the
// screen writer written to the terminal, each in one write. Everyone else
// asks it.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/console/console_model.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_writer.h"

namespace {

// Where the run stands: plain standard output (before and after the menu),
// the full screen, or the full screen given back to the shell by Ctrl-Z.
enum class Phase { kPlain, kFullScreen, kSuspended };

struct Session {
  Phase phase = Phase::kPlain;
  // Where frames go: a stream standing for the terminal, for tools; else
  // standard output.
  FILE* stream = nullptr;
  // The writer with its record of what the terminal shows, and whether that
  // record is to be forgotten at the next frame.
  WriterState writer;
  bool redraw_all = true;
  // Whether the terminal said it has left and right margins.
  bool margins = false;
  // The terminal whose entry is loaded for a stream: a tool opens one
  // stream after another for the same terminal, and reading the entry each
  // time costs more than a frame.
  std::string stream_term;
};

Session& session() {
  static Session s;
  return s;
}

const char* const kMouseOn = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
const char* const kMouseOff = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";
// xterm sends Alt + key as a Latin-1 character unless told to send Esc and
// the key (its metaSendsEscape); the user's setting is saved and put back.
const char* const kMetaEscapeOn = "\x1b[?1036s\x1b[?1036h";
const char* const kMetaEscapeOff = "\x1b[?1036r";

bool is_xterm() {
  return terminal_info().xterm;
}

void emit(const std::string& bytes) {
  if (bytes.empty()) return;
  if (FILE* stream = session().stream) {
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
  } else {
    write_all(STDOUT_FILENO, bytes);
  }
}

int positive(const char* text) {
  int n = text ? std::atoi(text) : 0;
  return n > 0 ? n : 0;
}

// The terminal's size: LINES and COLUMNS where they are set, as for every
// terminfo program; else as the kernel knows it now; else as terminfo says.
void terminal_size(int* rows, int* cols) {
  struct winsize size;
  *rows = positive(std::getenv("LINES"));
  *cols = positive(std::getenv("COLUMNS"));
  if (session().stream == nullptr && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) {
    if (*rows <= 0) *rows = size.ws_row;
    if (*cols <= 0) *cols = size.ws_col;
  }
  if (*rows <= 0) *rows = terminal_number("lines");
  if (*cols <= 0) *cols = terminal_number("cols");
  if (*rows <= 0) *rows = 24;
  if (*cols <= 0) *cols = 80;
}

bool newline_is_down();

std::string restore_sequence();

// Forgets what the terminal shows, takes its size again: the next frame is
// whole. What a signal restores follows the new size.
void start_over() {
  int rows, cols;
  terminal_size(&rows, &cols);
  Session& d = session();
  TerminalCaps caps = caps_from_terminfo(terminal_info().utf8, rows, cols, newline_is_down());
  caps.margins = d.margins;
  writer_reset(d.writer, caps);
  d.redraw_all = true;
  if (d.stream == nullptr) signals_set_restore(restore_sequence());
}

// Input as the device wants it: bytes as typed, one at a time, no echo,
// no flow control; Ctrl-C, Ctrl-Z and Ctrl-\ still raise their signals.
// Output as the screen writer sends it, with no processing at all, on the
// terminal the frames go to: a line feed is one step down, and no setting
// the user left (ocrnl, olcuc, onocr, delays, ...) changes a byte.
void set_input_modes() {
  struct termios modes;
  if (tcgetattr(STDIN_FILENO, &modes) != 0) return;
  modes.c_iflag &= ~(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP);
  modes.c_lflag &= ~(ICANON | ECHO | IEXTEN);
  modes.c_lflag |= ISIG;
  modes.c_oflag &= ~OPOST;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &modes);
  if (same_terminal(STDIN_FILENO, STDOUT_FILENO)) return;
  struct termios output;
  if (tcgetattr(STDOUT_FILENO, &output) != 0) return;
  output.c_oflag &= ~OPOST;
  tcsetattr(STDOUT_FILENO, TCSADRAIN, &output);
}

// What the terminal's driver does to a line feed written now.
bool newline_is_down() {
  if (session().stream != nullptr) return true;
  struct termios modes;
  if (tcgetattr(STDOUT_FILENO, &modes) != 0) return false;
  return !(modes.c_oflag & OPOST) || !(modes.c_oflag & (ONLCR | ONLRET));
}

// The alternate screen, and the terminal's second character set ready for
// line drawing where it needs telling.
std::string enter_sequence() {
  return terminal_string("smcup") + terminal_string("enacs");
}

// The input modes the reader asks of the terminal: mouse reports, and on
// xterm, Alt as Esc.
std::string input_modes_on() {
  std::string bytes;
  if (terminal_info().mouse) bytes += kMouseOn;
  if (is_xterm()) bytes += kMetaEscapeOn;
  return bytes;
}

std::string input_modes_off() {
  std::string bytes;
  if (terminal_info().mouse) bytes += kMouseOff;
  if (is_xterm()) bytes += kMetaEscapeOff;
  return bytes;
}

// What the fatal-signal handlers write: the input modes off, the attributes
// off, the cursor shown, the normal screen.
std::string restore_sequence() {
  return input_modes_off() + writer_whole_region(session().writer) + terminal_string("sgr0") +
         terminal_string("cnorm") + terminal_string("rmcup");
}

// Back to the normal screen with the attributes off and the cursor shown.
std::string leave_sequence() {
  return writer_leave(session().writer) + terminal_string("cnorm") + terminal_string("rmcup");
}

}  // namespace

bool screen_open(std::string* why) {
  Session& d = session();
  signals_save_modes();
  d.stream = nullptr;
  d.stream_term.clear();
  if (!terminfo_load(nullptr, STDOUT_FILENO)) {
    // The terminfo reader tries several places and leaves the last one's
    // error; out of descriptors, every one failed for that reason.
    int error = errno;
    int probe = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (probe < 0) error = errno;
    if (probe >= 0) close(probe);
    *why = "its terminfo entry could not be read again";
    if (error != 0) *why += std::string(" (") + std::strerror(error) + ")";
    return false;
  }
  set_input_modes();
  signals_set_restore(restore_sequence());
  start_over();
  emit(enter_sequence() + input_modes_on());
  // DECRQM for mode 69: a terminal with margins says so in a moment. The
  // Primary Device Attributes request after it is answered by every
  // terminal, last: the answers are all in when its answer is.
  if (is_xterm()) emit("\x1b[?69$p\x1b[c");
  d.phase = Phase::kFullScreen;
  screen_present();
  return true;
}

bool screen_asked_for_margins() {
  return session().stream == nullptr && is_xterm();
}

void screen_grant_margins() {
  Session& d = session();
  if (d.margins) return;
  d.margins = true;
  d.writer.caps.margins = true;
  if (d.stream == nullptr && d.phase == Phase::kFullScreen) signals_set_restore(restore_sequence());
}

bool screen_open_stream(const char* term, FILE* out, FILE* in) {
  (void)in;
  Session& d = session();
  d.stream = out;
  if (d.stream_term != term) {
    d.stream_term.clear();
    if (!terminfo_load(term, fileno(out))) return false;
    d.stream_term = term;
  }
  start_over();
  d.phase = Phase::kFullScreen;
  screen_present();
  return true;
}

void screen_close() {
  Session& d = session();
  if (!screen_up()) return;
  if (d.stream != nullptr) {
    emit(leave_sequence());
    std::fflush(d.stream);
  } else {
    emit(input_modes_off() + leave_sequence());
    signals_restore_modes();
    signals_set_restore("");
    terminfo_free();
  }
  d.phase = Phase::kPlain;
  d.stream = nullptr;
}

bool screen_is_open() {
  return session().phase == Phase::kFullScreen;
}

bool screen_up() {
  return session().phase != Phase::kPlain;
}

void screen_present() {
  Session& d = session();
  if (!screen_is_open()) return;
  if (!d.redraw_all && writer_is_current(d.writer, console)) return;
  emit(writer_frame(d.writer, console, true));
  d.redraw_all = false;
}

void screen_resized() {
  if (!screen_up()) return;
  start_over();
  screen_present();
}

void screen_suspend() {
  if (!screen_is_open()) return;
  emit(input_modes_off() + leave_sequence());
  signals_restore_modes();
  signals_set_restore("");
  session().phase = Phase::kSuspended;
}

void screen_resume() {
  if (!screen_up()) return;
  session().phase = Phase::kFullScreen;
  signals_set_restore(restore_sequence());
  set_input_modes();
  start_over();
  emit(enter_sequence() + input_modes_on());
  screen_present();
}

void screen_bell() {
  if (!screen_is_open()) return;
  std::string sound = terminal_string("bel");
  emit(sound.empty() ? std::string("\a") : sound);
}

int screen_origin_col() {
  return session().writer.origin_col;
}
int screen_origin_row() {
  return session().writer.origin_row;
}
