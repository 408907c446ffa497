// SPDX-License-Identifier: GPL-2.0-or-later
// The console operations over the cell model. They edit `console` only and
// leave showing it to the device, which presents it whenever the program
// waits. Positions are (column, row) from 1 on the 80 x 25 screen.
#include "platform/console/console.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/console/console_model.h"
#include "platform/console/device.h"

ConsoleModel console;

namespace {

const unsigned char kBlankAttribute = LIGHTGRAY;  // on black

unsigned char* cell(int x, int y) {
  return &console.cells[cell_offset(x, y)];
}

// Every clear and scroll blanks rows, so the first cell is written and then
// copied, each copy doubling the part that is done.
void blank_row(int y, int left, int right, unsigned char attribute) {
  if (left > right) return;
  unsigned char* row = cell(left, y);
  int bytes = 2 * (right - left + 1);
  row[0] = ' ';
  row[1] = attribute;
  for (int done = 2; done < bytes; done *= 2)
    std::memcpy(row + done, row, std::size_t(std::min(done, bytes - done)));
}

// Moves rows [top+1, bottom] of columns [left, right] up one row; `bottom` is blanked.
void scroll_up(int left, int top, int right, int bottom, unsigned char attribute) {
  for (int y = top; y < bottom; y++)
    std::memmove(cell(left, y), cell(left, y + 1), 2 * (right - left + 1));
  blank_row(bottom, left, right, attribute);
}

// Moves rows [top, bottom-1] of columns [left, right] down one row; `top` is blanked.
void scroll_down(int left, int top, int right, int bottom, unsigned char attribute) {
  for (int y = bottom; y > top; y--)
    std::memmove(cell(left, y), cell(left, y - 1), 2 * (right - left + 1));
  blank_row(top, left, right, attribute);
}

bool valid_rectangle(int left, int top, int right, int bottom) {
  return left >= 1 && top >= 1 && right <= SCREEN_COLS && bottom <= SCREEN_ROWS && left <= right &&
         top <= bottom;
}

// The forms the viewer prints at every step, "%s" and a number in a field
// ("%3d"), made here: the C library's formatter is so much code that, cold
// in the cache after a pause between keys, its three calls took about 6 of
// the 16 µs a line step spent from its key to its frame. The length
// written, or -1 for any other form (and a null string, which printf names).
int format_plain(char* buffer, std::size_t size, const char* fmt, va_list args) {
  if (std::strcmp(fmt, "%s") == 0) {
    const char* text = va_arg(args, const char*);
    if (text == nullptr) return -1;
    std::size_t n = strnlen(text, size - 1);
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    return int(n);
  }
  if (fmt[0] != '%' || fmt[1] < '1' || fmt[1] > '9' || fmt[2] != 'd' || fmt[3] != '\0') return -1;
  int width = fmt[1] - '0';
  long long value = va_arg(args, int);  // wide enough for INT_MIN's magnitude
  long long magnitude = value < 0 ? -value : value;
  char digits[16];
  int n = 0;
  do digits[n++] = char('0' + magnitude % 10);
  while ((magnitude /= 10) != 0);
  if (value < 0) digits[n++] = '-';
  int length = 0;
  for (int pad = width - n; pad > 0 && length + 1 < int(size); pad--) buffer[length++] = ' ';
  while (n > 0 && length + 1 < int(size)) buffer[length++] = digits[--n];
  buffer[length] = '\0';
  return length;
}

// Formats into `buffer`; returns the length written (cut to fit).
int format(char* buffer, std::size_t size, const char* fmt, va_list args) {
  va_list plain;
  va_copy(plain, args);
  int made = format_plain(buffer, size, fmt, plain);
  va_end(plain);
  if (made >= 0) return made;
  int n = std::vsnprintf(buffer, size, fmt, args);
  if (n < 0) return 0;
  return n < int(size) ? n : int(size) - 1;
}

// The cursor moved one row down inside the window: past its bottom row the
// window scrolls and the cursor stays on that row.
void window_line_feed() {
  if (console.cursor_y < console.win_bottom) {
    console.cursor_y++;
  } else {
    scroll_up(console.win_left, console.win_top, console.win_right, console.win_bottom,
              console.attribute);
  }
}

// The same for standard output, which knows only the whole screen.
void screen_line_feed() {
  if (console.cursor_y < SCREEN_ROWS) {
    console.cursor_y++;
  } else {
    scroll_up(1, 1, SCREEN_COLS, SCREEN_ROWS, kBlankAttribute);
  }
}

}  // namespace

void console_reset() {
  for (int y = 1; y <= SCREEN_ROWS; y++) blank_row(y, 1, SCREEN_COLS, kBlankAttribute);
  console.win_left = 1;
  console.win_top = 1;
  console.win_right = SCREEN_COLS;
  console.win_bottom = SCREEN_ROWS;
  console.cursor_x = 1;
  console.cursor_y = 1;
  console.attribute = kBlankAttribute;
  console.cursor_type = _NORMALCURSOR;
  console.mouse_counter = -1;
  console.wheel_keys = 1;
}

void console_wheel_keys(int keys) {
  console.wheel_keys = keys;
}

void gotoxy(int x, int y) {
  // Tested before adding, so no position can overflow.
  if (x < 1 || y < 1 || x > console.win_right - console.win_left + 1 ||
      y > console.win_bottom - console.win_top + 1)
    return;
  console.cursor_x = console.win_left + x - 1;
  console.cursor_y = console.win_top + y - 1;
}

void window(int left, int top, int right, int bottom) {
  if (!valid_rectangle(left, top, right, bottom)) return;
  console.win_left = left;
  console.win_top = top;
  console.win_right = right;
  console.win_bottom = bottom;
  console.cursor_x = left;
  console.cursor_y = top;
}

void textcolor(int color) {
  console.attribute = (console.attribute & 0xF0) | (color & 0x0F);
}

void textbackground(int color) {
  console.attribute = (console.attribute & 0x8F) | ((color & 0x07) << 4);
}

void clrscr() {
  for (int y = console.win_top; y <= console.win_bottom; y++)
    blank_row(y, console.win_left, console.win_right, console.attribute);
  console.cursor_x = console.win_left;
  console.cursor_y = console.win_top;
  device_plain_clear();
}

namespace {

// Text at the cursor as conio writes it: cprintf's inside the window in the
// window's colour, a line feed going down only; standard output's over the
// whole screen, leaving each cell's colour, a line feed starting the line too.
void put_text(const char* text, int length, bool in_window) {
  int left = in_window ? console.win_left : 1;
  int right = in_window ? console.win_right : SCREEN_COLS;
  void (*line_feed)() = in_window ? window_line_feed : screen_line_feed;
  for (int i = 0; i < length; i++) {
    unsigned char byte = text[i];
    switch (byte) {
      case '\n':
        if (!in_window) console.cursor_x = left;
        line_feed();
        break;
      case '\r':
        console.cursor_x = left;
        break;
      case 0x08:
        if (console.cursor_x > left) console.cursor_x--;
        break;
      case 0x07:
        device_bell();
        break;
      default:
        cell(console.cursor_x, console.cursor_y)[0] = byte;
        if (in_window) cell(console.cursor_x, console.cursor_y)[1] = console.attribute;
        if (console.cursor_x < right) {
          console.cursor_x++;
        } else {
          console.cursor_x = left;
          line_feed();
        }
    }
  }
}

int print(bool in_window, const char* fmt, va_list args) {
  char text[4096];
  int length = format(text, sizeof text, fmt, args);
  put_text(text, length, in_window);
  if (!in_window) device_plain_write(text, length);
  return length;
}

}  // namespace

int cprintf(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  int length = print(true, fmt, args);
  va_end(args);
  return length;
}

int stdout_printf(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  int length = print(false, fmt, args);
  va_end(args);
  return length;
}

namespace {
// What a writer needs to move the same rows on the terminal.
void record_line_move(int shift) {
  console.moves[console.line_moves % LINE_MOVE_LOG] = {
      console.win_left, console.cursor_y, console.win_right, console.win_bottom, shift};
  console.line_moves++;
}
}  // namespace

void insline() {
  record_line_move(-1);
  scroll_down(console.win_left, console.cursor_y, console.win_right, console.win_bottom,
              console.attribute);
}

void delline() {
  record_line_move(1);
  scroll_up(console.win_left, console.cursor_y, console.win_right, console.win_bottom,
            console.attribute);
}

int gettext(int left, int top, int right, int bottom, void* buffer) {
  if (!valid_rectangle(left, top, right, bottom)) return 0;
  unsigned char* out = static_cast<unsigned char*>(buffer);
  int width = 2 * (right - left + 1);
  for (int y = top; y <= bottom; y++, out += width) std::memcpy(out, cell(left, y), width);
  return 1;
}

int puttext(int left, int top, int right, int bottom, const void* buffer) {
  if (!valid_rectangle(left, top, right, bottom)) return 0;
  const unsigned char* in = static_cast<const unsigned char*>(buffer);
  int width = 2 * (right - left + 1);
  for (int y = top; y <= bottom; y++, in += width) std::memcpy(cell(left, y), in, width);
  if (left == 1 && top == 1 && right == SCREEN_COLS && bottom == SCREEN_ROWS) console.screen_puts++;
  return 1;
}

void _setcursortype(int type) {
  console.cursor_type = type;
  device_plain_cursor(type != _NOCURSOR);
}

// --- keyboard and clock ---------------------------------------------------

namespace {
int getch_scan_code = -1;  // the second half of an extended key read by getch
}

int bioskey(int command) {
  if (command == 0 || command == 0x10) return device_take_key();
  if (command == 1 || command == 0x11) return device_key_waiting() ? 1 : 0;
  return 0;  // no shift keys are known on a terminal
}

int kbhit() {
  return getch_scan_code >= 0 || device_key_waiting();
}

int getch() {
  if (getch_scan_code >= 0) {
    int scan = getch_scan_code;
    getch_scan_code = -1;
    return scan;
  }
  uint16_t key = device_take_key();
  if ((key & 0xFF) == 0) getch_scan_code = key >> 8;
  return key & 0xFF;
}

void delay(unsigned milliseconds) {
  device_delay(milliseconds);
}

int32_t clock_ticks() {
  return int32_t(device_milliseconds() * TIMER_INPUT_HZ / TIMER_MS_DIVISOR);
}

bool console_begin_screen() {
  return device_begin_screen();
}

void console_end_screen() {
  device_end_screen();
}

void console_note(const char* line) {
  device_note(line);
}

void console_shows(ConsoleShows screen, int number, int place) {
  device_shows(int(screen), number, place);
}

namespace {
// The console starts as a PC screen does: blank, light grey, whole window.
struct StartState {
  StartState() { console_reset(); }
} start_state;
}  // namespace
