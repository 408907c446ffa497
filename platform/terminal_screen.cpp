// The screen writer: the console's 80 x 25 cells onto the terminal through
// ncurses, centred in a larger terminal, replaced by a short notice in a
// smaller one. Colours are set explicitly for every cell, in PC order
// mapped to the terminal's; glyphs are code page 437 shown as Unicode, or
// as line-drawing characters and ASCII where the locale is not UTF-8.
#include <curses.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/console_model.h"
#include "platform/glyphs.h"
#include "platform/terminal.h"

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

SCREEN* terminal = nullptr;
bool open_now = false;
bool suspended = false;
unsigned char shown[sizeof console.cells];  // what the terminal shows
int shown_cursor_x = -1, shown_cursor_y = -1, shown_cursor_type = -1;
bool redraw_all = true;
unsigned shown_line_moves = 0;
bool scrolling_allowed = true;  // off for a stream: nothing to tell it apart from output
bool too_small = false;
int origin_col = 0, origin_row = 0;

enum ColourDepth { MONO, EIGHT, SIXTEEN } depth = MONO;

// PC colour numbers to the terminal's (ANSI order).
const short ansi_of_pc[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                             COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// --- glyphs without UTF-8 ------------------------------------------------

// ASCII stand-ins for every byte, used where no line-drawing form fits.
const char ascii_of_cp437[257] =
    " @@v***#oooMfdd*><|!PS_|^v><L-^v"                                    // 0x00
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"  // 0x20
    "`abcdefghijklmnopqrstuvwxyz{|}~^"                                    // 0x60
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"                                    // 0x80
    "aiounNao?--24!<>###|++++++|+++++"                                    // 0xA0
    "++++-+++++++=+++++++++++++######"                                    // 0xC0
    "aBGpSsutFOOd8fen=+><()/~o..vn2# ";                                   // 0xE0

chtype line_drawing(unsigned char byte) {
  switch (byte) {
    case 0xB3:
    case 0xBA:
      return ACS_VLINE;
    case 0xC4:
    case 0xCD:
      return ACS_HLINE;
    case 0xDA:
    case 0xC9:
    case 0xD5:
    case 0xD6:
      return ACS_ULCORNER;
    case 0xBF:
    case 0xBB:
    case 0xB8:
    case 0xB7:
      return ACS_URCORNER;
    case 0xC0:
    case 0xC8:
    case 0xD4:
    case 0xD3:
      return ACS_LLCORNER;
    case 0xD9:
    case 0xBC:
    case 0xBE:
    case 0xBD:
      return ACS_LRCORNER;
    case 0xC3:
    case 0xCC:
    case 0xC6:
    case 0xC7:
      return ACS_LTEE;
    case 0xB4:
    case 0xB9:
    case 0xB5:
    case 0xB6:
      return ACS_RTEE;
    case 0xC2:
    case 0xCB:
    case 0xD1:
    case 0xD2:
      return ACS_TTEE;
    case 0xC1:
    case 0xCA:
    case 0xCF:
    case 0xD0:
      return ACS_BTEE;
    case 0xC5:
    case 0xCE:
    case 0xD8:
    case 0xD7:
      return ACS_PLUS;
    case 0xDB:
    case 0xDC:
    case 0xDD:
    case 0xDE:
    case 0xDF:
    case 0xFE:
      return ACS_BLOCK;
    case 0xB0:
      return ACS_BOARD;
    case 0xB1:
    case 0xB2:
      return ACS_CKBOARD;
    case 0x18:
    case 0x1E:
      return ACS_UARROW;
    case 0x19:
    case 0x1F:
      return ACS_DARROW;
    case 0x1A:
    case 0x10:
      return ACS_RARROW;
    case 0x1B:
    case 0x11:
      return ACS_LARROW;
    case 0x07:
    case 0xF9:
    case 0xFA:
      return ACS_BULLET;
    case 0xF8:
      return ACS_DEGREE;
    case 0xF1:
      return ACS_PLMINUS;
    case 0xF3:
      return ACS_LEQUAL;
    case 0xF2:
      return ACS_GEQUAL;
    case 0xE3:
      return ACS_PI;
    case 0x9C:
      return ACS_STERLING;
    default:
      return chtype(static_cast<unsigned char>(ascii_of_cp437[byte]));
  }
}

// --- colours ---------------------------------------------------------------

// The VGA text palette (black, #0000AA blue, #00AA00 green, #00AAAA cyan,
// #AA0000 red, #AA00AA magenta, #AA5500 brown, #AAAAAA light grey, #555555
// dark grey, then the bright #55/#FF forms) at its nearest 256-colour entry.
const short vga_in_cube[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                               240, 63, 83, 87, 203, 207, 227, 231};

// Colour pairs are made as the screen first needs them: the pictures and
// the program use few combinations, so even a terminal with 64 pairs has
// one for every combination it is asked to show.
enum Palette { CUBE, ANSI16, ANSI8 } palette = ANSI8;
short pairs[16][8];  // the pair made for (foreground, background), 0: none yet
short next_pair = 1;

short colour_number(int pc) {
  if (palette == CUBE) return vga_in_cube[pc];
  if (palette == ANSI16) return short(ansi_of_pc[pc & 7] + (pc & 8));
  return ansi_of_pc[pc & 7];
}

short pair_for(int fg, int bg) {
  if (depth == EIGHT) fg &= 7;  // bright is bold there
  if (pairs[fg][bg] == 0 && next_pair < COLOR_PAIRS && next_pair < 0x7FFF) {
    init_pair(next_pair, colour_number(fg), colour_number(bg));
    pairs[fg][bg] = next_pair++;
  }
  return pairs[fg][bg];
}

void init_colours() {
  depth = MONO;
  std::memset(pairs, 0, sizeof pairs);
  next_pair = 1;
  if (!has_colors() || start_color() != OK || COLORS < 8) return;
  if (COLORS >= 256) {
    // The fixed colours of the 256-colour cube, not the theme's 16: the
    // screen looks as the VGA showed it, on dark and light themes alike.
    depth = SIXTEEN;
    palette = CUBE;
  } else if (COLORS >= 16) {
    depth = SIXTEEN;
    palette = ANSI16;
  } else {
    depth = EIGHT;
    palette = ANSI8;
  }
}

// The ncurses attributes and pair for a PC attribute byte.
void rendition(unsigned char attribute, attr_t* attrs, short* pair) {
  int fg = attribute & 0x0F, bg = (attribute >> 4) & 0x07;
  *attrs = A_NORMAL;
  *pair = 0;
  if (depth == SIXTEEN) {
    *pair = pair_for(fg, bg);
  } else if (depth == EIGHT) {
    *pair = pair_for(fg, bg);
    if (fg & 8) *attrs |= A_BOLD;
  } else {
    if (fg & 8) *attrs |= A_BOLD;
    if (bg != 0) *attrs |= A_REVERSE;
  }
}

// --- drawing ---------------------------------------------------------------

void draw_cell(int x, int y) {
  const unsigned char* c = &console.cells[2 * (SCREEN_COLS * y + x)];
  attr_t attrs;
  short pair;
  rendition(c[1], &attrs, &pair);
  if (terminal_info().utf8) {
    wchar_t text[2] = {wchar_t(cp437_unicode[c[0]]), 0};
    cchar_t cell;
    setcchar(&cell, text, attrs, pair, nullptr);
    mvwadd_wch(stdscr, origin_row + y, origin_col + x, &cell);
  } else {
    mvwaddch(stdscr, origin_row + y, origin_col + x, line_drawing(c[0]) | attrs | COLOR_PAIR(pair));
  }
}

void draw_notice(int cols, int rows) {
  std::string notice = "quox2 needs a terminal of at least 80 x 25; this one is " +
                       std::to_string(cols) + " x " + std::to_string(rows) + ".";
  werase(stdscr);
  for (int row = 0, at = 0; row < rows && at < int(notice.size()); row++, at += cols)
    mvwaddnstr(stdscr, row, 0, notice.c_str() + at, cols);
}

void place_cursor() {
  if (too_small || console.cursor_type == 0) {
    curs_set(0);
    leaveok(stdscr, TRUE);
    return;
  }
  leaveok(stdscr, FALSE);
  curs_set(1);
  wmove(stdscr, origin_row + console.cursor_y - 1, origin_col + console.cursor_x - 1);
}

void measure() {
  int rows, cols;
  getmaxyx(stdscr, rows, cols);
  too_small = cols < SCREEN_COLS || rows < SCREEN_ROWS;
  origin_col = too_small ? 0 : (cols - SCREEN_COLS) / 2;
  origin_row = too_small ? 0 : (rows - SCREEN_ROWS) / 2;
}

// The terminal's size as the kernel knows it now.
void resize_to_terminal() {
  struct winsize size;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
    resize_term(size.ws_row, size.ws_col);
  measure();
}

// Input as the device wants it: bytes as typed, one at a time, no echo,
// no flow control; Ctrl-C, Ctrl-Z and Ctrl-\ still raise their signals.
void set_input_modes() {
  struct termios modes;
  if (tcgetattr(STDIN_FILENO, &modes) != 0) return;
  modes.c_iflag &= ~(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP);
  modes.c_lflag &= ~(ICANON | ECHO | IEXTEN);
  modes.c_lflag |= ISIG;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &modes);
}

std::string restore_sequence() {
  std::string bytes;
  if (terminal_info().mouse) bytes += kMouseOff;
  if (is_xterm()) bytes += kMetaEscapeOff;
  bytes += terminal_string("sgr0");
  bytes += terminal_string("cnorm");
  bytes += terminal_string("rmcup");
  return bytes;
}

// The input modes the reader asks of the terminal: mouse reports, and on
// xterm, Alt as Esc.
void start_mouse() {
  if (terminal_info().mouse) write_all(STDOUT_FILENO, kMouseOn);
  if (is_xterm()) write_all(STDOUT_FILENO, kMetaEscapeOn);
}

void stop_mouse() {
  if (terminal_info().mouse) write_all(STDOUT_FILENO, kMouseOff);
  if (is_xterm()) write_all(STDOUT_FILENO, kMetaEscapeOff);
}

// --- scrolling ------------------------------------------------------------
//
// A line step moves fifteen rows of the text window by one row. Drawing that
// as changed cells repaints the whole window; the terminal's own scrolling
// region moves it in a few bytes, and then only the cells that differ (the
// new row, the frame beside the window, the status) are drawn.

const int kMostUnchangedCells = 8;  // a moved row may differ in this many cells

int equal_cells(const unsigned char* a, const unsigned char* b) {
  int same = 0;
  for (int x = 0; x < SCREEN_COLS; x++)
    same += a[2 * x] == b[2 * x] && a[2 * x + 1] == b[2 * x + 1];
  return same;
}

const unsigned char* model_row(int y) {
  return &console.cells[2 * SCREEN_COLS * y];
}
const unsigned char* shown_row(int y) {
  return &shown[2 * SCREEN_COLS * y];
}

struct Scroll {
  int top, bottom;  // screen rows of the scrolling region, 0-based, inclusive
  int amount;       // rows moved: > 0 up, < 0 down
};

// The longest band of rows that the terminal can produce by scrolling.
bool find_scroll(Scroll* best) {
  int best_rows = 0;
  int enough = SCREEN_COLS - kMostUnchangedCells;
  for (int dy = 1; dy < SCREEN_ROWS - 2; dy++) {
    for (int up = 0; up < 2; up++) {
      int from = up ? dy : -dy;  // model row y came from shown row y + from
      for (int y = 0, run = 0; y <= SCREEN_ROWS; y++) {
        int source = y + from;
        bool moved = y < SCREEN_ROWS && source >= 0 && source < SCREEN_ROWS &&
                     equal_cells(model_row(y), shown_row(source)) >= enough &&
                     equal_cells(model_row(y), shown_row(y)) < enough;
        if (moved) {
          run++;
          continue;
        }
        if (run >= 3 && run > best_rows) {
          best_rows = run;
          int first = y - run, last = y - 1;
          *best = up ? Scroll{first, last + dy, dy} : Scroll{first - dy, last, -dy};
        }
        run = 0;
      }
    }
  }
  return best_rows > 0;
}

// The scrolling capabilities, read once per screen.
std::string cap_csr, cap_cup, cap_ind, cap_ri;

bool terminal_can_scroll() {
  return !cap_csr.empty() && !cap_ind.empty() && !cap_ri.empty();
}

// Moves rows on the terminal, and in every record of what it shows.
void scroll_terminal(const Scroll& s) {
  int top = origin_row + s.top, bottom = origin_row + s.bottom, rows, cols;
  getmaxyx(stdscr, rows, cols);
  (void)cols;
  std::string bytes = tparm(const_cast<char*>(cap_csr.c_str()), top, bottom);
  bytes += tparm(const_cast<char*>(cap_cup.c_str()), s.amount > 0 ? bottom : top, 0);
  const std::string& step = s.amount > 0 ? cap_ind : cap_ri;
  for (int i = 0; i < (s.amount > 0 ? s.amount : -s.amount); i++) bytes += step;
  bytes += tparm(const_cast<char*>(cap_csr.c_str()), 0, rows - 1);
  write_all(STDOUT_FILENO, bytes);

  for (WINDOW* w : {stdscr, curscr}) {
    wsetscrreg(w, top, bottom);
    scrollok(w, TRUE);
    wscrl(w, s.amount);
    scrollok(w, FALSE);
    wsetscrreg(w, 0, rows - 1);
  }
  mvcur(-1, -1, 0, 0);  // the cursor is somewhere the library cannot know

  unsigned char moved[sizeof shown];
  std::memcpy(moved, shown, sizeof shown);
  for (int y = s.top; y <= s.bottom; y++) {
    int source = y + s.amount;
    unsigned char* row = &moved[2 * SCREEN_COLS * y];
    if (source >= s.top && source <= s.bottom) {
      std::memcpy(row, shown_row(source), 2 * SCREEN_COLS);
    } else {
      std::memset(row, 0xFF, 2 * SCREEN_COLS);  // unknown: drawn again
    }
  }
  std::memcpy(shown, moved, sizeof shown);
}

}  // namespace

bool screen_open() {
  signals_save_modes();
  terminal = newterm(nullptr, stdout, stdin);
  if (terminal == nullptr) return false;
  set_term(terminal);
  noecho();
  cbreak();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);
  typeahead(-1);  // input is ours: ncurses must not look at it
  set_input_modes();
  def_prog_mode();
  cap_csr = terminal_string("csr");
  cap_cup = terminal_string("cup");
  cap_ind = terminal_string("ind");
  cap_ri = terminal_string("ri");
  init_colours();
  curs_set(0);
  measure();
  signals_set_restore(restore_sequence());
  refresh();
  start_mouse();
  open_now = true;
  redraw_all = true;
  screen_present();
  return true;
}

bool screen_open_stream(const char* term, FILE* out, FILE* in) {
  scrolling_allowed = false;
  terminal = newterm(term, out, in);
  if (terminal == nullptr) return false;
  set_term(terminal);
  typeahead(-1);
  init_colours();
  curs_set(0);
  measure();
  open_now = true;
  redraw_all = true;
  screen_present();
  return true;
}

void screen_close() {
  if (!open_now) return;
  stop_mouse();
  endwin();
  delscreen(terminal);
  terminal = nullptr;
  open_now = false;
  signals_restore_modes();
  signals_set_restore("");
}

bool screen_is_open() {
  return open_now && !suspended;
}

void screen_present() {
  if (!screen_is_open()) return;
  bool cursor_moved = console.cursor_x != shown_cursor_x || console.cursor_y != shown_cursor_y ||
                      console.cursor_type != shown_cursor_type;
  if (!redraw_all && !cursor_moved && std::memcmp(shown, console.cells, sizeof shown) == 0) return;
  if (too_small) {
    if (redraw_all) {
      int rows, cols;
      getmaxyx(stdscr, rows, cols);
      draw_notice(cols, rows);
    }
  } else {
    if (redraw_all) werase(stdscr);
    Scroll scroll;
    // Rows can only have moved when the console moved lines since the last look.
    if (!redraw_all && scrolling_allowed && console.line_moves != shown_line_moves &&
        terminal_can_scroll() && find_scroll(&scroll))
      scroll_terminal(scroll);
    for (int y = 0; y < SCREEN_ROWS; y++)
      for (int x = 0; x < SCREEN_COLS; x++) {
        int at = 2 * (SCREEN_COLS * y + x);
        if (redraw_all || shown[at] != console.cells[at] || shown[at + 1] != console.cells[at + 1])
          draw_cell(x, y);
      }
  }
  std::memcpy(shown, console.cells, sizeof shown);
  shown_line_moves = console.line_moves;
  shown_cursor_x = console.cursor_x;
  shown_cursor_y = console.cursor_y;
  shown_cursor_type = console.cursor_type;
  place_cursor();
  if (redraw_all) clearok(curscr, TRUE);
  redraw_all = false;
  wnoutrefresh(stdscr);
  doupdate();
}

void screen_resized() {
  if (!open_now) return;
  resize_to_terminal();
  redraw_all = true;
  screen_present();
}

void screen_suspend() {
  if (!open_now || suspended) return;
  stop_mouse();
  endwin();
  signals_restore_modes();
  signals_set_restore("");
  suspended = true;
}

void screen_resume() {
  if (!open_now) return;
  suspended = false;
  signals_set_restore(restore_sequence());
  reset_prog_mode();
  set_input_modes();
  refresh();
  start_mouse();
  resize_to_terminal();
  redraw_all = true;
  screen_present();
}

void screen_bell() {
  if (screen_is_open()) beep();
}

int screen_origin_col() {
  return origin_col;
}
int screen_origin_row() {
  return origin_row;
}
