// The browser device: the program's console in a web page (platform/browser/quox2.js).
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
#include <deque>

#include "platform/console/console_model.h"
#include "platform/console/device.h"
#include "platform/console/keys.h"
#include "platform/device/device_timing.h"
#include "platform/device/mouse_latch.h"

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
// Resolves at the next input event, or after timeout_ms (< 0: no limit).
EM_ASYNC_JS(void, page_wait, (double timeout_ms), {
  await Module.quox2Page.wait(timeout_ms);
});
EM_JS(void, page_bell, (), { Module.quox2Page.bell(); });
EM_JS(void, page_note, (const char* line), { Module.quox2Page.note(UTF8ToString(line)); });
EM_JS(void, page_phase, (int full_screen), { Module.quox2Page.phase(full_screen); });
// clang-format on

namespace {

// Event kinds, as platform/browser/quox2.js queues them.
enum {
  EVENT_KEY = 1,      // code
  EVENT_PRESS = 2,    // button bit, col, row
  EVENT_RELEASE = 3,  // button bit, col, row
  EVENT_MOVE = 4,     // col, row
  EVENT_WHEEL = 5,    // 1 up, 0 down
};

const std::size_t kMaxQueuedKeys = 64;

struct BrowserDevice {
  bool full_screen = false;
  std::deque<uint16_t> keys;
  MouseLatch mouse;
  bool routines_acted = false;  // they took a key or waited since the last look
  int64_t last_delay_end = -1;
  int64_t last_bells[kBellsPerSecond] = {-10000, -10000, -10000, -10000};
  unsigned char shown[SCREEN_COLS * SCREEN_ROWS * 2];
  bool drawn = false;  // `shown` holds what the canvas shows
  int cursor_col = 0, cursor_row = 0, cursor_visible = -1;
};

BrowserDevice& device() {
  static BrowserDevice d;
  return d;
}

const double started_ms = page_now_ms();

int64_t now_ms() {
  double ms = page_now_ms() - started_ms;
  return ms > 0 ? int64_t(ms) : 0;
}

void present() {
  BrowserDevice& d = device();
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

int clamp(int v, int low, int high) {
  return v < low ? low : v > high ? high : v;
}

void queue_key(uint16_t key) {
  std::deque<uint16_t>& keys = device().keys;
  if (keys.size() == kMaxQueuedKeys) keys.pop_front();
  keys.push_back(key);
}

// Takes every event the page has queued.
void take_events() {
  BrowserDevice& d = device();
  int values[3];
  for (int kind; (kind = page_next_event(values)) != 0;) {
    if (kind == EVENT_KEY) {
      // Before the screen is up there is no keyboard, as on a terminal.
      if (d.full_screen) queue_key(uint16_t(values[0]));
      continue;
    }
    if (!d.full_screen) continue;
    if (kind == EVENT_WHEEL) {
      for (int i = 0; i < console.wheel_keys; i++) queue_key(values[0] ? KEY_UP : KEY_DOWN);
      continue;
    }
    int col = clamp(values[1], 1, SCREEN_COLS), row = clamp(values[2], 1, SCREEN_ROWS);
    if (kind == EVENT_PRESS) {
      mouse_latch_press(d.mouse, values[0], col, row);
    } else if (kind == EVENT_RELEASE) {
      mouse_latch_release(d.mouse, values[0], col, row);
    } else if (kind == EVENT_MOVE) {
      mouse_latch_move(d.mouse, clamp(values[0], 1, SCREEN_COLS), clamp(values[1], 1, SCREEN_ROWS));
    }
  }
}

// Yields to the page until input comes or `timeout_ms` passes (-1: no limit).
void wait_for_input(int64_t timeout_ms) {
  present();
  page_wait(double(timeout_ms));
  take_events();
}

}  // namespace

// --- the device ----------------------------------------------------------------

void device_present() {
  present();
}

bool device_key_waiting() {
  BrowserDevice& d = device();
  present();
  take_events();
  bool acted = d.routines_acted;
  d.routines_acted = false;
  if (!d.keys.empty() || !d.full_screen || mouse_latch_pending(d.mouse)) return !d.keys.empty();
  bool held = mouse_latch_busy(d.mouse);
  if (held && acted) return false;  // they are working the held button: let them go on
  // Nothing can change until input comes; with a button held, only from
  // one tick of the routines' clock to the next.
  wait_for_input(held ? ms_to_next_tick(now_ms()) : -1);
  return !d.keys.empty();
}

uint16_t device_take_key() {
  BrowserDevice& d = device();
  for (bool waited = false;; waited = true) {
    present();
    take_events();
    // What the mouse did while nobody polled it is not kept for later.
    if (waited) mouse_latch_unpolled(d.mouse);
    if (!d.keys.empty()) break;
    if (!d.full_screen) return 0;  // no keyboard before the screen is up
    wait_for_input(-1);
  }
  uint16_t key = d.keys.front();
  d.keys.pop_front();
  d.routines_acted = true;
  d.last_delay_end = -1;  // a key starts a command: its delays keep their own time
  return key;
}

void device_delay(unsigned milliseconds) {
  BrowserDevice& d = device();
  // The screen is shown first: a pause is for looking at it.
  present();
  int64_t until = delay_end(d.last_delay_end, now_ms(), milliseconds);
  d.routines_acted = true;
  for (int64_t left = until - now_ms(); left > 0; left = until - now_ms()) {
    wait_for_input(left);
    mouse_latch_unpolled(d.mouse);
  }
}

int64_t device_milliseconds() {
  return now_ms();
}

void device_mouse_poll(int* col, int* row, int* buttons) {
  BrowserDevice& d = device();
  present();
  take_events();
  mouse_latch_poll(d.mouse, col, row, buttons);
}

bool device_mouse_reset() {
  device().mouse = MouseLatch{};
  return true;  // a page always has a pointer
}

int device_adapter() {
  return 9;  // the page draws a colour VGA text screen
}

void device_bell() {
  if (bell_may_ring(device().last_bells, now_ms())) page_bell();
}

// The console has already written plain output into its cells, as DOS did;
// the page shows them at the next present.
void device_plain_write(const char*, std::size_t) {}
void device_plain_clear() {}
void device_plain_cursor(bool) {}

void device_note(const char* line) {
  page_note(line);
}

bool device_begin_screen() {
  BrowserDevice& d = device();
  present();
  d.full_screen = true;
  d.mouse = MouseLatch{};
  page_phase(1);
  return true;
}

void device_end_screen() {
  BrowserDevice& d = device();
  present();
  d.full_screen = false;
  d.keys.clear();
  d.mouse = MouseLatch{};
  page_phase(0);
}
