// SPDX-License-Identifier: GPL-2.0-or-later
// The text console as the program's routines see it: an 80 x 25 screen of
// code page 437 cells with a window, a cursor and a text attribute, the
// keyboard, the 18.2 Hz clock, the mouse driver and the adapter detection.
// Positions are (column, row) from 1; window positions are relative to the
// window's top left cell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// --- screen -------------------------------------------------------------
void gotoxy(int x, int y);
void window(int left, int top, int right, int bottom);
void textcolor(int color);
void textbackground(int color);
// The sixteen text colours: an attribute's foreground takes any, its
// background the first eight.
// clang-format off
enum {
  BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, LIGHTGRAY,
  DARKGRAY, LIGHTBLUE, LIGHTGREEN, LIGHTCYAN, LIGHTRED, LIGHTMAGENTA, YELLOW, WHITE
};
// clang-format on
void clrscr();
int cprintf(const char* format, ...);
// Standard output as the console sees it: written at once at the cursor,
// leaving each cell's attribute, ignoring the window. (The C library's
// printf keeps its name, so the console's has its own.)
int stdout_printf(const char* format, ...);
void insline();
void delline();
int gettext(int left, int top, int right, int bottom, void* buffer);
int puttext(int left, int top, int right, int bottom, const void* buffer);
enum { _NOCURSOR = 0, _SOLIDCURSOR = 1, _NORMALCURSOR = 2 };
void _setcursortype(int type);

// --- keyboard and clock -------------------------------------------------
int bioskey(int command);
int kbhit();
int getch();
void delay(unsigned milliseconds);
// Ticks of the 18.2 Hz timer since the program started. (The C library's
// clock keeps its name.)
int32_t clock_ticks();

// --- mouse driver -------------------------------------------------------
struct REGS {
  uint16_t ax, bx, cx, dx, si, di, cflag, flags;
};
struct souris {
  int16_t posx, posy;
};
// The mouse driver's software interrupt, for int86.
enum { MOUSE_INTERRUPT = 0x33 };
int int86(int interrupt, REGS* in, REGS* out);
void ShowMouse();
void HideMouse();
int CheckBit(int val16, int numbit);

// --- adapter detection --------------------------------------------------
void detectgraph(int* gdriver, int* gmode);
int graphresult();

// --- the terminal around the console --------------------------------------
// The menu and the viewer run full-screen; what comes before and after is
// plain standard output. Returns false, having said why on standard error,
// when there is no terminal to run full-screen on.
bool console_begin_screen();
void console_end_screen();
// One line for the user on standard error, on a line of its own.
void console_note(const char* line);
// How many Up or Down keys a notch of the mouse wheel gives: a terminal
// turns the wheel into arrow keys when the program takes no mouse reports,
// so the reader keeps doing so while it takes them. One in the menu.
void console_wheel_keys(int keys);
// What the routines show, said as they enter or leave a screen, so that a
// port can follow the program without reading its cells back (the page keeps
// its address and its touch taps by it; a terminal has no use for it).
// `number` is the menu's highlighted entry or the open article, from 1;
// `place` the highlight's row or the article's bottom line.
enum ConsoleShows {
  SHOWS_MENU = 1,
  SHOWS_ARTICLE,
  SHOWS_EXIT_QUESTION,
  SHOWS_MODE_SWITCH,
  SHOWS_CLOSING
};
void console_shows(ConsoleShows screen, int number = 0, int place = 0);

// --- the data file and memory ------------------------------------------------
// `name` opened for reading as a stream, or null when it cannot be opened or
// is not a regular file (a folder, a FIFO, a device such as /dev/zero: data
// that may never end). Never waits for a writer.
FILE* console_open_file(const char* name);
// At the stream's position in the file (with no buffer of its own), a run
// of zeros the file system holds as a hole is passed over: how many bytes.
// 0 when data follows, or where holes are not known.
uint64_t console_skip_hole(FILE* file);
// Memory for one use, given back after it; null when there is none to be had.
void* console_map(std::size_t bytes);
void console_unmap(void* memory, std::size_t bytes);
// Whether `path` is a regular file; whether `a` and `b` are the same file.
bool console_is_file(const char* path);
bool console_same_file(const char* a, const char* b);
