// SPDX-License-Identifier: GPL-2.0-or-later
// Random sequences of console operations, with arbitrary arguments and
// text, on the scripted device. AddressSanitizer watches every access to
// the cells and the buffers (each gettext/puttext buffer is exactly the
// rectangle's size). After every operation:
//  - the window lies on the screen and the cursor inside the window; only
//    standard output may take the cursor out of it (it ignores the window),
//    and then it stays on the screen until the window, clrscr or a gotoxy
//    puts it back;
//  - operations that work in the window leave the cells outside it alone;
//  - each operation does what it says to the cells, the attribute and the
//    cursor shape (gettext copies, puttext stores, clrscr blanks).
//
// Input layout: a series of up to 256 operations, each an opcode byte (modulo 12:
// window, gotoxy, textcolor, textbackground, clrscr, cprintf, stdout_printf,
// insline, delline, gettext, puttext, _setcursortype) and its arguments.
// Numbers take one byte, or five for any int (InputReader::number);
// text is a length byte (0xFF: a two-byte length follows) and the bytes;
// cprintf first takes a byte, odd for "%3d" of a number, even for "%s".
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/check.h"
#include "fuzz/input_reader.h"
#include "platform/console/console.h"
#include "platform/console/console_model.h"
#include "tests/scripted_device.h"

namespace {

using Cells = std::array<unsigned char, sizeof console.cells>;

const int kMostOperations = 256;

Cells cells_now() {
  Cells cells;
  std::memcpy(cells.data(), console.cells, cells.size());
  return cells;
}

bool cells_unchanged(const Cells& before) {
  return std::memcmp(console.cells, before.data(), before.size()) == 0;
}

std::size_t at(int x, int y) {
  return std::size_t(cell_offset(x, y));
}

bool in_window(int x, int y) {
  return x >= console.win_left && x <= console.win_right && y >= console.win_top &&
         y <= console.win_bottom;
}

bool on_screen(int left, int top, int right, int bottom) {
  return left >= 1 && top >= 1 && right <= SCREEN_COLS && bottom <= SCREEN_ROWS && left <= right &&
         top <= bottom;
}

// Cells outside the rectangle are the same in both. Row by row, what lies
// between the rectangle's right edge and its left edge on the next row is
// one stretch of memory.
bool outside_same(const Cells& before, const unsigned char* after, int left, int top, int right,
                  int bottom) {
  auto same = [&](std::size_t from, std::size_t to) {
    return from >= to || std::memcmp(&before[from], &after[from], to - from) == 0;
  };
  if (!same(0, at(left, top))) return false;
  for (int y = top; y < bottom; y++)
    if (!same(at(right, y) + 2, at(left, y + 1))) return false;
  return same(at(right, bottom) + 2, before.size());
}

bool outside_window_same(const Cells& before, const unsigned char* after) {
  return outside_same(before, after, console.win_left, console.win_top, console.win_right,
                      console.win_bottom);
}

// Coordinates: mostly -16 to 127, sometimes anything at all.
int coordinate(InputReader& in) {
  return in.number();
}

struct Rectangle {
  int left, top, right, bottom;
  bool valid() const { return on_screen(left, top, right, bottom); }
  std::size_t bytes() const { return std::size_t(2 * (right - left + 1) * (bottom - top + 1)); }
};

Rectangle rectangle(InputReader& in) {
  Rectangle r;
  r.left = coordinate(in);
  r.top = coordinate(in);
  r.right = coordinate(in);
  r.bottom = coordinate(in);
  return r;
}

// A buffer of exactly the rectangle's size; a one-byte one for a rectangle
// that is not on the screen, which must then be left alone.
std::vector<unsigned char> buffer_for(const Rectangle& r) {
  return std::vector<unsigned char>(r.valid() ? r.bytes() : 1, 0xA5);
}

bool buffer_matches_screen(const Rectangle& r, const unsigned char* buffer) {
  std::size_t width = std::size_t(2 * (r.right - r.left + 1));
  for (int y = r.top; y <= r.bottom; y++, buffer += width)
    if (std::memcmp(buffer, &console.cells[at(r.left, y)], width) != 0) return false;
  return true;
}

// Standard output may have left the cursor outside the window.
bool cursor_free = false;

void op_window(InputReader& in) {
  Rectangle r = rectangle(in);
  Rectangle before{console.win_left, console.win_top, console.win_right, console.win_bottom};
  int x = console.cursor_x, y = console.cursor_y;
  window(r.left, r.top, r.right, r.bottom);
  if (r.valid()) {
    FUZZ_CHECK(console.win_left == r.left && console.win_top == r.top &&
               console.win_right == r.right && console.win_bottom == r.bottom);
    FUZZ_CHECK(console.cursor_x == r.left && console.cursor_y == r.top);
    cursor_free = false;
  } else {
    FUZZ_CHECK(console.win_left == before.left && console.win_top == before.top &&
               console.win_right == before.right && console.win_bottom == before.bottom);
    FUZZ_CHECK(console.cursor_x == x && console.cursor_y == y);
  }
}

void op_gotoxy(InputReader& in) {
  int x = coordinate(in), y = coordinate(in);
  int old_x = console.cursor_x, old_y = console.cursor_y;
  gotoxy(x, y);
  bool inside = x >= 1 && y >= 1 && x <= console.win_right - console.win_left + 1 &&
                y <= console.win_bottom - console.win_top + 1;
  if (inside) {
    FUZZ_CHECK(console.cursor_x == console.win_left + x - 1);
    FUZZ_CHECK(console.cursor_y == console.win_top + y - 1);
    cursor_free = false;
  } else {
    FUZZ_CHECK(console.cursor_x == old_x && console.cursor_y == old_y);
  }
}

void op_colour(InputReader& in, bool background) {
  int colour = in.number();
  unsigned char before = console.attribute;
  if (background) {
    textbackground(colour);
    FUZZ_CHECK((console.attribute & 0x8F) == (before & 0x8F));
    FUZZ_CHECK(((console.attribute >> 4) & 7) == (colour & 7));
  } else {
    textcolor(colour);
    FUZZ_CHECK((console.attribute & 0xF0) == (before & 0xF0));
    FUZZ_CHECK((console.attribute & 0x0F) == (colour & 0x0F));
  }
}

// Cells [left, right] of row y are blank in the text attribute.
bool blank_cells(const unsigned char* cells, int y, int left, int right) {
  unsigned char blank[2 * SCREEN_COLS];
  for (int x = 0; x < SCREEN_COLS; x++) blank[2 * x] = ' ', blank[2 * x + 1] = console.attribute;
  return std::memcmp(&cells[at(left, y)], blank, std::size_t(2 * (right - left + 1))) == 0;
}

void op_clrscr() {
  Cells before = cells_now();
  clrscr();
  const unsigned char* after = console.cells;
  FUZZ_CHECK(outside_window_same(before, after));
  for (int y = console.win_top; y <= console.win_bottom; y++)
    FUZZ_CHECK(blank_cells(after, y, console.win_left, console.win_right));
  FUZZ_CHECK(console.cursor_x == console.win_left && console.cursor_y == console.win_top);
  cursor_free = false;
}

// Text up to a screenful is written whole; longer text may be cut. "%s"
// stops at a NUL, as a C string does.
bool written_whole(int written, const std::string& s) {
  int length = int(std::strlen(s.c_str()));
  return length <= SCREEN_COLS * SCREEN_ROWS ? written == length
                                             : written >= 0 && written <= length;
}

std::string text(InputReader& in) {
  std::size_t length = in.byte();
  if (length == 0xFF) {
    std::size_t high = in.byte();
    length = high << 8 | in.byte();
  }
  return in.bytes(length);
}

void op_cprintf(InputReader& in) {
  Cells before = cells_now();
  bool confined = !cursor_free;
  int written;
  if (in.byte() % 2 == 0) {
    std::string s = text(in);
    written = cprintf("%s", s.c_str());
    FUZZ_CHECK(written_whole(written, s));
  } else {
    int n = in.number();
    written = cprintf("%3d", n);
    FUZZ_CHECK(written == int(std::to_string(n).size() < 3 ? 3 : std::to_string(n).size()));
  }
  if (confined) FUZZ_CHECK(outside_window_same(before, console.cells));
}

// Whether the attributes in `after` are those of `before` moved up by some
// number of rows, as scrolling the whole screen moves them (the rows that
// come in at the bottom may have any). Compared eight bytes at a time, four
// cells, through a mask that keeps their attributes.
bool attributes_kept(const Cells& before, const unsigned char* after) {
  static const uint64_t kAttributes = [] {
    const unsigned char odd[8] = {0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF};
    uint64_t mask;
    std::memcpy(&mask, odd, sizeof mask);
    return mask;
  }();
  auto word = [](const unsigned char* cells, std::size_t i) {
    uint64_t w;
    std::memcpy(&w, &cells[8 * i], sizeof w);
    return w;
  };
  const std::size_t kWords = sizeof console.cells / 8, kRowWords = 2 * SCREEN_COLS / 8;
  for (std::size_t up = 0; up <= SCREEN_ROWS; up++) {
    std::size_t kept = kWords - up * kRowWords, i = 0;
    while (i < kept &&
           ((word(after, i) ^ word(before.data(), i + up * kRowWords)) & kAttributes) == 0)
      i++;
    if (i == kept) return true;
  }
  return false;
}

void op_stdout_printf(InputReader& in) {
  std::string s = text(in);
  Cells before = cells_now();
  FUZZ_CHECK(written_whole(stdout_printf("%s", s.c_str()), s));
  FUZZ_CHECK(attributes_kept(before, console.cells));  // standard output writes characters only
  cursor_free = true;
}

void op_line(bool insert) {
  Cells before = cells_now();
  bool confined = !cursor_free;
  int x = console.cursor_x, y = console.cursor_y;
  if (insert) {
    insline();
  } else {
    delline();
  }
  FUZZ_CHECK(console.cursor_x == x && console.cursor_y == y);
  if (!confined) return;
  const unsigned char* after = console.cells;
  FUZZ_CHECK(outside_window_same(before, after));
  // In the window, rows above the cursor stay; the others move by one, and
  // the row that comes in is blank in the text attribute.
  int left = console.win_left, right = console.win_right;
  int blank_row = insert ? y : console.win_bottom;
  for (int row = console.win_top; row <= console.win_bottom; row++) {
    if (row == blank_row) {
      FUZZ_CHECK(blank_cells(after, row, left, right));
    } else {
      int from = row < y ? row : insert ? row - 1 : row + 1;
      FUZZ_CHECK(std::memcmp(&after[at(left, row)], &before[at(left, from)],
                             std::size_t(2 * (right - left + 1))) == 0);
    }
  }
}

void op_gettext(InputReader& in) {
  Rectangle r = rectangle(in);
  std::vector<unsigned char> buffer = buffer_for(r);
  Cells before = cells_now();
  int x = console.cursor_x, y = console.cursor_y;
  int result = gettext(r.left, r.top, r.right, r.bottom, buffer.data());
  FUZZ_CHECK(result == (r.valid() ? 1 : 0));
  FUZZ_CHECK(cells_unchanged(before));
  FUZZ_CHECK(console.cursor_x == x && console.cursor_y == y);
  if (r.valid()) {
    FUZZ_CHECK(buffer_matches_screen(r, buffer.data()));
    // Putting back what was taken changes nothing.
    FUZZ_CHECK(puttext(r.left, r.top, r.right, r.bottom, buffer.data()) == 1);
    FUZZ_CHECK(cells_unchanged(before));
  } else {
    FUZZ_CHECK(buffer[0] == 0xA5);
  }
}

void op_puttext(InputReader& in) {
  Rectangle r = rectangle(in);
  std::vector<unsigned char> buffer = buffer_for(r);
  std::string fill = in.bytes(buffer.size());
  std::copy(fill.begin(), fill.end(), buffer.begin());
  Cells before = cells_now();
  int x = console.cursor_x, y = console.cursor_y;
  int result = puttext(r.left, r.top, r.right, r.bottom, buffer.data());
  FUZZ_CHECK(result == (r.valid() ? 1 : 0));
  FUZZ_CHECK(console.cursor_x == x && console.cursor_y == y);
  if (!r.valid()) {
    FUZZ_CHECK(cells_unchanged(before));
    return;
  }
  FUZZ_CHECK(buffer_matches_screen(r, buffer.data()));
  FUZZ_CHECK(outside_same(before, console.cells, r.left, r.top, r.right, r.bottom));
}

void op_cursor_type(InputReader& in) {
  int type = in.byte() % 5 - 1;  // -1 to 3: the three shapes and two unknown
  _setcursortype(type);
  FUZZ_CHECK(console.cursor_type == type);
}

void check_state() {
  FUZZ_CHECK(on_screen(console.win_left, console.win_top, console.win_right, console.win_bottom));
  FUZZ_CHECK(console.cursor_x >= 1 && console.cursor_x <= SCREEN_COLS);
  FUZZ_CHECK(console.cursor_y >= 1 && console.cursor_y <= SCREEN_ROWS);
  if (!cursor_free) FUZZ_CHECK(in_window(console.cursor_x, console.cursor_y));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  InputReader in(data, size);
  script_reset();
  cursor_free = false;
  // Long enough for a whole viewing; longer inputs would only be slower.
  for (int ops = 0; ops < kMostOperations && !in.empty(); ops++) {
    switch (in.byte() % 12) {
      case 0:
        op_window(in);
        break;
      case 1:
        op_gotoxy(in);
        break;
      case 2:
        op_colour(in, false);
        break;
      case 3:
        op_colour(in, true);
        break;
      case 4:
        op_clrscr();
        break;
      case 5:
        op_cprintf(in);
        break;
      case 6:
        op_stdout_printf(in);
        break;
      case 7:
        op_line(true);
        break;
      case 8:
        op_line(false);
        break;
      case 9:
        op_gettext(in);
        break;
      case 10:
        op_puttext(in);
        break;
      default:
        op_cursor_type(in);
        break;
    }
    check_state();
  }
  return 0;
}
