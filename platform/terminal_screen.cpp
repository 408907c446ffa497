// The screen on the terminal: the full-screen phase's modes (alternate
// screen, raw input, mouse reports), entered and left on every way in and
// out, and the frames of the screen writer written to the terminal, each in
// one write.
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/console_model.h"
#include "platform/terminal.h"
#include "platform/terminal_writer.h"

namespace {

const char* const kMouseOn = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
const char* const kMouseOff = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";
// xterm sends Alt + key as a Latin-1 character unless told to send Esc and
// the key (its metaSendsEscape); the user's setting is saved and put back.
const char* const kMetaEscapeOn = "\x1b[?1036s\x1b[?1036h";
const char* const kMetaEscapeOff = "\x1b[?1036r";

bool is_xterm() {
  return terminal_info().xterm;
}

bool open_now = false;
bool suspended = false;
FILE* stream = nullptr;  // a stream standing for the terminal, else standard output
WriterState writer;
// What was last presented, so an unchanged screen costs one comparison.
unsigned char presented[sizeof console.cells];
int presented_cursor_x = -1, presented_cursor_y = -1, presented_cursor_type = -1;
bool redraw_all = true;

void emit(const std::string& bytes) {
  if (bytes.empty()) return;
  if (stream != nullptr) {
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
  if (stream == nullptr && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) {
    if (*rows <= 0) *rows = size.ws_row;
    if (*cols <= 0) *cols = size.ws_col;
  }
  if (*rows <= 0) *rows = tigetnum(const_cast<char*>("lines"));
  if (*cols <= 0) *cols = tigetnum(const_cast<char*>("cols"));
  if (*rows <= 0) *rows = 24;
  if (*cols <= 0) *cols = 80;
}

bool newline_is_down();

// Forgets what the terminal shows, takes its size again: the next frame is whole.
void start_over() {
  int rows, cols;
  terminal_size(&rows, &cols);
  writer_reset(writer, caps_from_terminfo(terminal_info().utf8, rows, cols, newline_is_down()));
  redraw_all = true;
}

// Input as the device wants it: bytes as typed, one at a time, no echo,
// no flow control; Ctrl-C, Ctrl-Z and Ctrl-\ still raise their signals.
// Output as the screen writer sends it, with no processing at all: a line
// feed is one step down, and no setting the user left (ocrnl, olcuc,
// onocr, delays, ...) changes a byte.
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
}

// What the terminal's driver does to a line feed written now.
bool newline_is_down() {
  if (stream != nullptr) return true;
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
  return input_modes_off() + terminal_string("sgr0") + terminal_string("cnorm") +
         terminal_string("rmcup");
}

// Back to the normal screen with the attributes off and the cursor shown.
std::string leave_sequence() {
  return writer_leave(writer) + terminal_string("cnorm") + terminal_string("rmcup");
}

}  // namespace

bool screen_open() {
  signals_save_modes();
  stream = nullptr;
  if (!terminfo_load(nullptr, STDOUT_FILENO)) return false;
  set_input_modes();
  signals_set_restore(restore_sequence());
  start_over();
  emit(enter_sequence() + input_modes_on());
  open_now = true;
  screen_present();
  return true;
}

bool screen_open_stream(const char* term, FILE* out, FILE* in) {
  (void)in;
  stream = out;
  if (!terminfo_load(term, fileno(out))) return false;
  start_over();
  open_now = true;
  screen_present();
  return true;
}

void screen_close() {
  if (!open_now) return;
  if (stream != nullptr) {
    emit(leave_sequence());
    std::fflush(stream);
  } else {
    emit(input_modes_off() + leave_sequence());
    signals_restore_modes();
    signals_set_restore("");
  }
  terminfo_free();
  open_now = false;
  stream = nullptr;
}

bool screen_is_open() {
  return open_now && !suspended;
}

void screen_present() {
  if (!screen_is_open()) return;
  bool cursor_moved = console.cursor_x != presented_cursor_x ||
                      console.cursor_y != presented_cursor_y ||
                      console.cursor_type != presented_cursor_type;
  if (!redraw_all && !cursor_moved && std::memcmp(presented, console.cells, sizeof presented) == 0)
    return;
  emit(writer_frame(writer, console, true));
  std::memcpy(presented, console.cells, sizeof presented);
  presented_cursor_x = console.cursor_x;
  presented_cursor_y = console.cursor_y;
  presented_cursor_type = console.cursor_type;
  redraw_all = false;
}

void screen_resized() {
  if (!open_now) return;
  start_over();
  screen_present();
}

void screen_suspend() {
  if (!open_now || suspended) return;
  emit(input_modes_off() + leave_sequence());
  signals_restore_modes();
  signals_set_restore("");
  suspended = true;
}

void screen_resume() {
  if (!open_now) return;
  suspended = false;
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
  return writer.origin_col;
}
int screen_origin_row() {
  return writer.origin_row;
}
