// SPDX-License-Identifier: GPL-2.0-or-later
// The browser device: the program's console in a web page (platform/browser/page/).
// The page turns keys and mouse events into PC key codes and screen cells
// and queues them; this side takes them from the queue whenever the
// routines ask for input or time, and presents the model on the page's
// canvas, cell by cell, only where it changed. Waiting yields to the page
// (Asyncify): with nothing to do the program sleeps on a promise that the
// next input event resolves, so an idle reader sets no timer at all.
//
// Plain output (the banner, the help text, the closing screen) is the
// console's own printf into the model, shown as it stands: in a page there
// is no scrollback to leave it in.
#include <emscripten.h>

#include <cstdint>

#include "platform/console/console_model.h"
#include "platform/console/device.h"
#include "platform/device/port.h"

// --- what the page gives -------------------------------------------------------

// clang-format off
EM_JS(double, page_now_ms, (), { return Module.quox2Page.now(); });
EM_JS(void, page_draw_cell, (int index, int ch, int attr), {
  Module.quox2Page.drawCell(index, ch, attr);
});
EM_JS(void, page_draw_cursor, (int col, int row, int visible), {
  Module.quox2Page.drawCursor(col, row, visible);
});
EM_JS(void, page_frame_done, (), { Module.quox2Page.frameDone(); });
// The next queued event into out[0..3]: kind, then its values; 0 when none.
EM_JS(int, page_next_event, (int* out), {
  var ev = Module.quox2Page.nextEvent();
  if (!ev) return 0;
  HEAP32[(out >> 2) + 0] = ev[1] | 0;
  HEAP32[(out >> 2) + 1] = ev[2] | 0;
  HEAP32[(out >> 2) + 2] = ev[3] | 0;
  return ev[0];
});
// Resolves after timeout_ms (< 0: no limit), or at the next input event
// when `by_input`.
EM_ASYNC_JS(void, page_wait, (double timeout_ms, int by_input), {
  await Module.quox2Page.wait(timeout_ms, !!by_input);
});
EM_JS(void, page_bell, (), { Module.quox2Page.bell(); });
EM_JS(void, page_note, (const char* line), { Module.quox2Page.note(UTF8ToString(line)); });
EM_JS(void, page_phase, (int full_screen), { Module.quox2Page.phase(full_screen); });
EM_JS(void, page_shows, (const char* screen, int number, int place), {
  Module.quox2Page.shows(UTF8ToString(screen), number, place);
});
// clang-format on

namespace {

// Event kinds, as page/input.js queues them.
enum {
  EVENT_KEY = 1,      // code
  EVENT_PRESS = 2,    // button bit, col, row
  EVENT_RELEASE = 3,  // button bit, col, row
  EVENT_MOVE = 4,     // col, row
  EVENT_WHEEL = 5,    // 1 up, 0 down
};

struct Canvas {
  bool full_screen = false;
  unsigned char shown[SCREEN_COLS * SCREEN_ROWS * 2];
  bool drawn = false;  // `shown` holds what the canvas shows
  int cursor_col = 0, cursor_row = 0, cursor_visible = -1;
};

Canvas& canvas() {
  static Canvas c;
  return c;
}

const double started_ms = page_now_ms();

}  // namespace

// --- the port ------------------------------------------------------------------

void port_present() {
  Canvas& d = canvas();
  bool any = false;
  for (int i = 0; i < SCREEN_COLS * SCREEN_ROWS; i++) {
    unsigned char ch = console.cells[2 * i], attr = console.cells[2 * i + 1];
    if (d.drawn && d.shown[2 * i] == ch && d.shown[2 * i + 1] == attr) continue;
    d.shown[2 * i] = ch;
    d.shown[2 * i + 1] = attr;
    page_draw_cell(i, ch, attr);
    any = true;
  }
  d.drawn = true;
  // The text cursor shows where the console's cursor is, when it is on.
  int visible = console.cursor_type != 0 ? 1 : 0;
  if (visible != d.cursor_visible || console.cursor_x != d.cursor_col ||
      console.cursor_y != d.cursor_row) {
    d.cursor_visible = visible;
    d.cursor_col = console.cursor_x;
    d.cursor_row = console.cursor_y;
    page_draw_cursor(d.cursor_col, d.cursor_row, visible);
    any = true;
  }
  if (any) page_frame_done();
}

int64_t port_now_ms() {
  double ms = page_now_ms() - started_ms;
  return ms > 0 ? int64_t(ms) : 0;
}

void port_wait(int64_t timeout_ms) {
  page_wait(double(timeout_ms), port_input_open() ? 1 : 0);
}

// Every event the page has queued. Before the screen is up the policy
// takes none: they wait in the page's queue, as typed keys wait in a
// terminal's buffer.
void port_take_input() {
  int values[3];
  for (int kind; (kind = page_next_event(values)) != 0;) {
    if (kind == EVENT_KEY) {
      device_input_key(uint16_t(values[0]));
    } else if (kind == EVENT_WHEEL) {
      device_input_wheel(values[0] != 0);
    } else if (kind == EVENT_PRESS) {
      device_input_press(values[0], values[1], values[2]);
    } else if (kind == EVENT_RELEASE) {
      device_input_release(values[0], values[1], values[2]);
    } else if (kind == EVENT_MOVE) {
      device_input_move(values[0], values[1]);
    }
  }
}

bool port_input_open() {
  return canvas().full_screen;
}

void port_delay_begins(unsigned) {}

bool port_mouse_present() {
  return true;  // a page always has a pointer
}

void port_bell() {
  page_bell();
}

bool port_begin_screen() {
  canvas().full_screen = true;
  page_phase(1);
  return true;
}

void port_end_screen() {
  canvas().full_screen = false;
  page_phase(0);
}

// The page keeps its address, its live region and its touch taps by what
// the routines say they show, never by reading the cells back.
void port_shows(int screen, int number, int place) {
  static const char* const names[] = {"", "menu", "article", "exit", "mode", "closing"};
  bool known = screen > 0 && screen < int(sizeof names / sizeof names[0]);
  page_shows(known ? names[screen] : "", number, place);
}

// --- the device's output ------------------------------------------------------

int device_adapter() {
  return 9;  // the page draws a colour VGA text screen
}

// The console has already written plain output into its cells, as DOS did;
// the page shows them now, as a terminal would.
void device_plain_write(const char*, std::size_t) {
  port_present();
}
void device_plain_clear() {
  port_present();
}
void device_plain_cursor(bool) {
  port_present();
}

void device_note(const char* line) {
  page_note(line);
}
