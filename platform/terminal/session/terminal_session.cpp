// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal session: the one owner of what the terminal is put in and
// shows, and the one place that writes to it. The full-screen phase's modes
// (alternate screen, raw input, mouse reports), entered and left on every
// way in and out; the frames of the screen writer, each in one write; plain
// output's bytes; and what a dying signal handler writes back. Everyone else
// asks it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/console/console_model.h"
#include "platform/terminal/session/session.h"
#include "platform/terminal/terminfo/terminfo.h"
#include "platform/terminal/writer/writer.h"

namespace {

// Where the run stands: plain standard output (before and after the menu),
// the full screen, or the full screen given back to the shell by Ctrl-Z.
enum class Phase { kPlain, kFullScreen, kSuspended };

// Where the session's bytes go, chosen once as the screen opens: the
// terminal on standard output, or the stream a tool reads them from. The
// terminal is also asked for its size and for what its driver does to a
// line feed; a tool's stream stands for none.
struct Sink {
  FILE* stream = nullptr;
  int terminal = STDOUT_FILENO;
};

struct Session {
  Phase phase = Phase::kPlain;
  Sink sink;
  // The writer with its record of what the terminal shows, and whether that
  // record is to be forgotten at the next frame.
  WriterState* writer = writer_new();
  bool redraw_all = true;
  // Whether the terminal was asked, and said, that it has left and right
  // margins.
  bool asked_margins = false;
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

// --- the bytes out, and what a signal handler writes back ----------------------

// What the handlers restore. The bytes live in a fixed buffer so that a
// handler never reads a string that is being reallocated.
char restore_bytes[256];
volatile sig_atomic_t restore_length = 0;
struct termios saved_modes, saved_output_modes;
volatile sig_atomic_t modes_saved = 0;
// Set when standard output is another terminal than standard input's: its
// output modes are the screen's own, saved and put back apart.
volatile sig_atomic_t output_modes_saved = 0;
int saved_flags[2] = {-1, -1};

// Every byte, also when the terminal is slow and its file left non-blocking
// by another program (a write then fails with EAGAIN until there is room):
// waits for room as a blocking write would, so no part is lost.
// False, with errno saying why, when the rest could not be written.
// Async-signal-safe.
bool write_every_byte(int fd, const char* bytes, std::size_t length) {
  std::size_t done = 0;
  while (done < length) {
    ssize_t n = write(fd, bytes + done, length - done);
    if (n > 0) {
      done += std::size_t(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      struct pollfd room = {fd, POLLOUT, 0};
      poll(&room, 1, -1);  // in a handler, the restore's alarm ends it
    } else {
      if (n == 0) errno = EIO;
      return false;  // the terminal is gone, the disk is full, the file closed
    }
  }
  return true;
}

// Whether two descriptors are open on the same terminal.
bool same_terminal(int a, int b) {
  struct stat sa, sb;
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev &&
         sa.st_ino == sb.st_ino && sa.st_dev == sb.st_dev;
}

// Saved terminal modes for the handlers to put back (from tcgetattr).
void save_modes() {
  if (tcgetattr(STDIN_FILENO, &saved_modes) == 0) modes_saved = 1;
  output_modes_saved = 0;
  if (!same_terminal(STDIN_FILENO, STDOUT_FILENO) &&
      tcgetattr(STDOUT_FILENO, &saved_output_modes) == 0)
    output_modes_saved = 1;
  saved_flags[0] = fcntl(STDIN_FILENO, F_GETFL);
  saved_flags[1] = fcntl(STDOUT_FILENO, F_GETFL);
}

void emit(const std::string& bytes) {
  if (bytes.empty()) return;
  if (FILE* stream = session().sink.stream) {
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
  } else {
    write_every_byte(STDOUT_FILENO, bytes.data(), bytes.size());
  }
}

// --- the full screen ----------------------------------------------------------------

bool is_xterm() {
  return terminal_info().xterm;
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
  if (ioctl(session().sink.terminal, TIOCGWINSZ, &size) == 0) {
    if (*rows <= 0) *rows = size.ws_row;
    if (*cols <= 0) *cols = size.ws_col;
  }
  if (*rows <= 0) *rows = terminal_number("lines");
  if (*cols <= 0) *cols = terminal_number("cols");
  if (*rows <= 0) *rows = 24;
  if (*cols <= 0) *cols = 80;
}

// What the terminal's driver does to a line feed written now; with no
// terminal (a tool's stream), nothing.
bool newline_is_down() {
  struct termios modes;
  if (tcgetattr(session().sink.terminal, &modes) != 0) return true;
  return !(modes.c_oflag & OPOST) || !(modes.c_oflag & (ONLCR | ONLRET));
}

// Forgets what the terminal shows, takes its size again: the next frame is
// whole.
void start_over() {
  int rows, cols;
  terminal_size(&rows, &cols);
  Session& d = session();
  TerminalCaps caps = caps_from_terminfo(terminal_info().utf8, rows, cols, newline_is_down());
  caps.margins = d.margins;
  writer_reset(*d.writer, caps);
  d.redraw_all = true;
}

std::string restore_sequence();

// The same on the terminal: what a signal restores follows the new size.
void start_over_terminal() {
  start_over();
  session_set_restore(restore_sequence());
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
  return input_modes_off() + writer_whole_region(*session().writer) + terminal_string("sgr0") +
         terminal_string("cnorm") + terminal_string("rmcup");
}

// Back to the normal screen with the attributes off and the cursor shown.
std::string leave_sequence() {
  return writer_leave(*session().writer) + terminal_string("cnorm") + terminal_string("rmcup");
}

}  // namespace

bool screen_open(std::string* why) {
  Session& d = session();
  save_modes();
  d.sink = Sink{};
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
  session_set_restore(restore_sequence());
  start_over_terminal();
  emit(enter_sequence() + input_modes_on());
  // DECRQM for mode 69: a terminal with margins says so in a moment. The
  // Primary Device Attributes request after it is answered by every
  // terminal, last: the answers are all in when its answer is.
  d.asked_margins = is_xterm();
  if (d.asked_margins) emit("\x1b[?69$p\x1b[c");
  d.phase = Phase::kFullScreen;
  screen_present();
  return true;
}

bool screen_asked_for_margins() {
  return session().asked_margins;
}

void screen_grant_margins() {
  Session& d = session();
  if (d.margins) return;
  d.margins = true;
  writer_allow_margins(*d.writer);
  if (d.phase == Phase::kFullScreen) session_set_restore(restore_sequence());
}

bool screen_open_stream(const char* term, FILE* out, FILE* in) {
  (void)in;
  Session& d = session();
  d.sink = Sink{out, -1};
  d.asked_margins = false;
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

void screen_close_stream() {
  Session& d = session();
  if (!screen_up()) return;
  emit(leave_sequence());
  std::fflush(d.sink.stream);
  d.phase = Phase::kPlain;
  d.sink = Sink{};
}

void screen_close() {
  Session& d = session();
  if (!screen_up()) return;
  emit(input_modes_off() + leave_sequence());
  session_restore_modes();
  session_set_restore("");
  terminfo_free();
  d.phase = Phase::kPlain;
  d.sink = Sink{};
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
  if (!d.redraw_all && writer_is_current(*d.writer, console)) return;
  emit(writer_frame(*d.writer, console, true));
  d.redraw_all = false;
}

void screen_resized() {
  if (!screen_up()) return;
  start_over_terminal();
  screen_present();
}

void screen_suspend() {
  if (!screen_is_open()) return;
  emit(input_modes_off() + leave_sequence());
  session_restore_modes();
  session_set_restore("");
  session().phase = Phase::kSuspended;
}

void screen_resume() {
  if (!screen_up()) return;
  session().phase = Phase::kFullScreen;
  session_set_restore(restore_sequence());
  set_input_modes();
  start_over_terminal();
  emit(enter_sequence() + input_modes_on());
  screen_present();
}

void screen_bell() {
  if (screen_is_open()) {
    std::string sound = terminal_string("bel");
    emit(sound.empty() ? std::string("\a") : sound);
  } else if (!screen_up() && terminal_info().usable) {
    session_write("\a");
  }
}

int screen_origin_col() {
  return writer_origin_col(*session().writer);
}
int screen_origin_row() {
  return writer_origin_row(*session().writer);
}

bool session_write(const std::string& bytes) {
  return write_every_byte(STDOUT_FILENO, bytes.data(), bytes.size());
}

void session_set_restore(const std::string& bytes) {
  sigset_t all, old;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &old);
  std::size_t n = bytes.size() < sizeof restore_bytes ? bytes.size() : sizeof restore_bytes;
  std::memcpy(restore_bytes, bytes.data(), n);
  restore_length = sig_atomic_t(n);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void session_write_restore() {
  if (restore_length == 0) return;
  // A frame cut by the signal may have left a sequence open: CAN ends it,
  // so the restore is read from its first byte.
  write_every_byte(STDOUT_FILENO, "\x18", 1);
  write_every_byte(STDOUT_FILENO, restore_bytes, restore_length);
}

void session_restore_modes() {
  if (modes_saved) tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_modes);
  if (output_modes_saved) tcsetattr(STDOUT_FILENO, TCSADRAIN, &saved_output_modes);
  if (saved_flags[0] >= 0) fcntl(STDIN_FILENO, F_SETFL, saved_flags[0]);
  if (saved_flags[1] >= 0) fcntl(STDOUT_FILENO, F_SETFL, saved_flags[1]);
}
