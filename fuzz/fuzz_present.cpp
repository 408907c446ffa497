// SPDX-License-Identifier: GPL-2.0-or-later
// The screen writer over an arbitrary screen. Properties:
//  - whatever bytes the cells hold, what reaches the terminal is the
//    writer's own control sequences and printable text
//    (testing/output_check.h); in a locale that is not UTF-8, ASCII only;
//  - a terminal emulator fed that output shows the model: every cell one
//    column wide, in the cell's colours (on this 256-colour terminal the
//    fixed entries 16-255 nearest the VGA palette, never the theme's own
//    sixteen), with the cell's code page 437 glyph (UTF-8) or, in
//    ASCII, a blank exactly where the cell shows none; the cursor where the
//    console has it, hidden when its shape is "none";
//  - no backspace, CUF, CUB, HPR or line feed while the cursor waits in
//    the last column (testing/output_check.h), where terminals differ.
// The real screen writer writes into a stream in memory standing for an
// xterm-256color of 80 x 25.
//
// Reading the output back through the emulator costs about as much as
// writing it: fuzz_present and fuzz_present_ascii (FUZZ_SHOWN 0) check the
// first property alone, fuzz_present_shown and fuzz_present_shown_ascii
// (FUZZ_SHOWN 1) both, on the same inputs.
//
// Input layout: three bytes for the cursor's column, row and shape, then
// the screen in stretches from the top left until its 2000 cells are full
// or the input ends (the rest stays blank), then two bytes of a cell offset
// and more stretches from there, for a second, partial update. A stretch
// is one byte b for its length, n = (b & 0x7F) + 1 cells, then, when b has
// its top bit, one character and one attribute for all n cells, else one
// attribute and n characters (fewer where the input ends). A screen is
// stretches of one colour, as real ones are: a random input of 4000 cell
// bytes changes colour at every cell and costs the writer a cursor move for
// nearly every cell; every screen can still be made, one cell a stretch.
// Every input opens the screen, shows its cells in full, shows the update,
// and closes the screen again.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "platform/console/console_model.h"
#include "platform/console/glyphs.h"
#include "platform/terminal/session/session.h"
#include "platform/terminal/terminfo/terminfo.h"
#include "testing/emulator.h"
#include "testing/output_check.h"
#include "testing/vga.h"

#ifndef FUZZ_LOCALE
#error "FUZZ_LOCALE names the locale the writer runs in"
#endif
#ifndef FUZZ_SHOWN
#error "FUZZ_SHOWN: 1 to read the output back through the emulator"
#endif

namespace {

const char* const kTerm = "xterm-256color";
int shown_colour[16];  // the palette entry a terminal should show for each

// What the writer sent: a stream in memory, so that taking a frame's bytes
// costs no system call. After a flush, sent_length is where the stream
// stands: rewound, the next frame is written over the last.
FILE* out = nullptr;
char* sent = nullptr;
std::size_t sent_length = 0;
FILE* in = nullptr;
bool utf8 = false;
const char* dump = nullptr;  // FUZZ_PRESENT_DUMP
std::unique_ptr<testkit::Emulator> shown;

const int kCells = SCREEN_COLS * SCREEN_ROWS;

// Cells from `cell` on, out of the stretches at data[*at...size), until the
// screen or the input ends; *at is left after the last stretch read.
// Returns the cell after the last one loaded.
int load_stretches(const uint8_t* data, std::size_t size, std::size_t* at, int cell) {
  while (cell < kCells && *at < size) {
    uint8_t head = data[(*at)++];
    int n = std::min((head & 0x7F) + 1, kCells - cell);
    if (head & 0x80) {
      if (size - *at < 2) {
        *at = size;
        return cell;
      }
      uint8_t ch = data[*at], attr = data[*at + 1];
      *at += 2;
      for (int i = 0; i < n; i++, cell++) {
        console.cells[2 * cell] = ch;
        console.cells[2 * cell + 1] = attr;
      }
    } else {
      if (*at >= size) return cell;
      uint8_t attr = data[(*at)++];
      for (int i = 0; i < n && *at < size; i++, cell++) {
        console.cells[2 * cell] = data[(*at)++];
        console.cells[2 * cell + 1] = attr;
      }
    }
  }
  return cell;
}

// The cursor and the first screen; where the update starts.
std::size_t load_screen(const uint8_t* data, std::size_t size) {
  console_reset();
  if (size < 3) return size;
  console.cursor_x = 1 + data[0] % SCREEN_COLS;  // the console keeps it on the screen
  console.cursor_y = 1 + data[1] % SCREEN_ROWS;
  console.cursor_type = data[2] % 3;
  std::size_t at = 3;
  load_stretches(data, size, &at, 0);
  return at;
}

// The bytes after the first screen: a cell offset and the stretches to
// write there. Sets the rows (from 1) the update changed, when there is one.
bool load_update(const uint8_t* data, std::size_t size, std::size_t at, int* first, int* last) {
  if (size < at + 3) return false;
  int offset = (data[at] * 256 + data[at + 1]) % kCells;
  at += 2;
  int end = load_stretches(data, size, &at, offset);
  *first = 1 + offset / SCREEN_COLS;
  *last = std::max(*first, (end + SCREEN_COLS - 1) / SCREEN_COLS);
  return true;
}

// What the writer sent since the last call, checked against the allow-list:
// the stream's own buffer, good until the writer writes again.
std::string_view take_output() {
  FUZZ_CHECK(std::fflush(out) == 0);
  std::string_view bytes(sent, sent_length);
  std::rewind(out);       // the next frame's bytes go over these
  if (dump != nullptr) {  // to look at what was sent
    if (FILE* f = std::fopen(dump, "ab")) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
  }
  std::string foreign = testkit::first_foreign_output(bytes, utf8);
  if (!foreign.empty()) std::fprintf(stderr, "the screen writer sent %s\n", foreign.c_str());
  FUZZ_CHECK(foreign.empty());
  std::string stepped = testkit::wrap_rule_broken(bytes);
  if (!stepped.empty()) std::fprintf(stderr, "the screen writer sent %s\n", stepped.c_str());
  FUZZ_CHECK(stepped.empty());
  return bytes;
}

bool shows_blank(unsigned char byte) {
  return byte == 0x00 || byte == ' ' || byte == 0xFF;
}

void check_cell(int col, int row) {
  const unsigned char* c = &console.cells[cell_offset(col, row)];
  testkit::Look s = shown->look(col, row);
  int fg = c[1] & 0x0F, bg = (c[1] >> 4) & 0x07;
  FUZZ_CHECK(s.width == 1);
  // A blank shows no foreground: only its background must be right.
  bool blank = utf8 ? cp437_unicode[c[0]] == U' ' : shows_blank(c[0]);
  FUZZ_CHECK(blank || s.fg == shown_colour[fg]);
  FUZZ_CHECK(s.bg == shown_colour[bg]);
  FUZZ_CHECK(!s.bold && !s.reverse);  // sixteen colours need neither
  if (utf8) {
    FUZZ_CHECK(s.glyph == cp437_unicode[c[0]]);
  } else {
    FUZZ_CHECK((s.glyph == U' ') == shows_blank(c[0]));
  }
}

// The emulator, fed what the writer sent, shows the console model. Only
// rows from `first` to `last` may differ from what was checked last, and
// those libvterm redraws: the others stay as they were checked.
void check_shown(std::string_view bytes, int first = 1, int last = SCREEN_ROWS) {
  if (!FUZZ_SHOWN) return;
  shown->forget_damage();
  shown->feed(bytes);
  auto [top, bottom] = shown->damaged_rows();
  if (top <= bottom) first = std::min(first, top), last = std::max(last, bottom);
  for (int row = first; row <= last; row++)
    for (int col = 1; col <= SCREEN_COLS; col++) check_cell(col, row);
  FUZZ_CHECK(shown->cursor_visible() == (console.cursor_type != 0));
  if (console.cursor_type != 0) {
    FUZZ_CHECK(shown->cursor().col == console.cursor_x);
    FUZZ_CHECK(shown->cursor().row == console.cursor_y);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string misjudged = testkit::output_check_self_test();
  if (!misjudged.empty())
    std::fprintf(stderr, "the output check misjudged:\n%s", misjudged.c_str());
  FUZZ_CHECK(misjudged.empty());
  // The device reads these when it first looks at the terminal.
  setenv("TERM", kTerm, 1);
  setenv("LINES", "25", 1);
  setenv("COLUMNS", "80", 1);
  setenv("LC_ALL", FUZZ_LOCALE, 1);
  utf8 = terminal_info().utf8;
  FUZZ_CHECK(utf8 == (std::strcmp(FUZZ_LOCALE, "C") != 0));
  dump = std::getenv("FUZZ_PRESENT_DUMP");
  out = open_memstream(&sent, &sent_length);
  in = std::fopen("/dev/null", "r");
  FUZZ_CHECK(out != nullptr && in != nullptr);
  if (FUZZ_SHOWN) shown = std::make_unique<testkit::Emulator>(25, 80, utf8);
  for (int colour = 0; colour < 16; colour++)
    shown_colour[colour] = testkit::vga_fixed_colour(colour);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::size_t update = load_screen(data, size);
  if (FUZZ_SHOWN) shown->reset();
  testkit::wrap_rule_start(SCREEN_COLS);
  FUZZ_CHECK(screen_open_stream(kTerm, out, in));
  check_shown(take_output());
  int first, last;
  if (load_update(data, size, update, &first, &last)) {
    screen_present();
    check_shown(take_output(), first, last);
  }
  screen_close_stream();
  take_output();
  return 0;
}
