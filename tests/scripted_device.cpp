// The scripted device: virtual time, queued input, a log of what went out.
#include "tests/scripted_device.h"

#include <algorithm>
#include <deque>

#include "platform/console/console_model.h"
#include "platform/console/device.h"
#include "platform/console/keys.h"
#include "platform/device/mouse_latch.h"

namespace {

struct TimedKey {
  int64_t at;
  uint16_t code;
  bool wheel = false;  // a notch, standing for console.wheel_keys of `code`
};
struct TimedMouse {
  int64_t at;
  int col, row, buttons;
};

int64_t now_ms = 0;
std::deque<TimedKey> keys;
std::deque<TimedMouse> mouse_states;
MouseLatch latch;
bool mouse_present = true;
int adapter = 9;
bool screen_available = true;
ScriptLog log;

// Mouse states that have become true by now reach the latch.
void take_mouse_states() {
  while (!mouse_states.empty() && mouse_states.front().at <= now_ms) {
    TimedMouse m = mouse_states.front();
    mouse_states.pop_front();
    int pressed = m.buttons & ~latch.now.buttons, released = latch.now.buttons & ~m.buttons;
    for (int bit = 0; bit < 3; bit++) {
      if (pressed & (1 << bit)) mouse_latch_press(latch, bit, m.col, m.row);
      if (released & (1 << bit)) mouse_latch_release(latch, bit, m.col, m.row);
    }
    mouse_latch_move(latch, m.col, m.row);
  }
}

int64_t next_event_time() {
  int64_t next = INT64_MAX;
  if (!keys.empty()) next = std::min(next, keys.front().at);
  if (!mouse_states.empty()) next = std::min(next, mouse_states.front().at);
  return next;
}

void advance(int64_t ms) {
  now_ms += ms;
  take_mouse_states();
}

// A wheel notch that has come becomes its keys.
void expand_wheel() {
  while (!keys.empty() && keys.front().wheel && keys.front().at <= now_ms) {
    TimedKey notch = keys.front();
    keys.pop_front();
    for (int i = 0; i < console.wheel_keys; i++) keys.push_front({notch.at, notch.code});
  }
}

// The routines wait without polling the mouse (for a key, in a delay):
// what the mouse does meanwhile is not kept for a later poll.
void wait_unpolled(int64_t ms) {
  if (ms <= 0) return;
  take_mouse_states();
  advance(ms);
  mouse_latch_unpolled(latch);
}

}  // namespace

// --- the script -----------------------------------------------------------

void script_reset() {
  console_reset();
  now_ms = 0;
  keys.clear();
  mouse_states.clear();
  latch = MouseLatch{};
  mouse_present = true;
  adapter = 9;
  screen_available = true;
  log = ScriptLog{};
}

int64_t script_now() {
  return now_ms;
}

void script_key(uint16_t code, int64_t at) {
  if (at < 0) at = keys.empty() ? now_ms : std::max(now_ms, keys.back().at);
  keys.push_back({at, code});
}

void script_keys(const std::vector<uint16_t>& codes) {
  for (uint16_t code : codes) script_key(code);
}

void script_mouse(int col, int row, int buttons, int64_t at) {
  if (at < 0) at = mouse_states.empty() ? now_ms : std::max(now_ms, mouse_states.back().at);
  mouse_states.push_back({at, col, row, buttons});
}

void script_wheel(bool up, int64_t at) {
  script_key(up ? KEY_UP : KEY_DOWN, at);
  keys.back().wheel = true;
}

void script_set_mouse_present(bool present) {
  mouse_present = present;
}
void script_set_adapter(int a) {
  adapter = a;
}
void script_set_screen_available(bool available) {
  screen_available = available;
}
const ScriptLog& script_log() {
  return log;
}
int script_keys_left() {
  return int(keys.size());
}

// --- the device -------------------------------------------------------------

void device_present() {}

// As the terminal device waits while nothing can change, this jumps to the
// next scripted event; while a button is held the program spins, and each
// pass costs a millisecond.
bool device_key_waiting() {
  take_mouse_states();
  expand_wheel();
  if (!keys.empty() && keys.front().at <= now_ms) return true;
  if (mouse_latch_busy(latch)) {
    advance(1);
    return !keys.empty() && keys.front().at <= now_ms;
  }
  int64_t next = next_event_time();
  if (next == INT64_MAX) throw ScriptEnded{};
  advance(next - now_ms);
  expand_wheel();
  return !keys.empty() && keys.front().at <= now_ms;
}

uint16_t device_take_key() {
  if (keys.empty()) throw ScriptEnded{};
  if (keys.front().at > now_ms) wait_unpolled(keys.front().at - now_ms);
  expand_wheel();
  uint16_t code = keys.front().code;
  keys.pop_front();
  return code;
}

void device_delay(unsigned milliseconds) {
  log.delays.push_back(milliseconds);
  wait_unpolled(milliseconds);
}

int64_t device_milliseconds() {
  return now_ms;
}

void device_mouse_poll(int* col, int* row, int* buttons) {
  take_mouse_states();
  log.mouse_polls++;
  if (!mouse_present) {
    *col = *row = 1;
    *buttons = 0;
    return;
  }
  mouse_latch_poll(latch, col, row, buttons);
}

bool device_mouse_reset() {
  return mouse_present;
}
int device_adapter() {
  return adapter;
}
void device_bell() {
  log.bells++;
}

void device_plain_write(const char* bytes, std::size_t length) {
  if (!log.in_screen) log.plain_output.append(bytes, length);
}
void device_plain_clear() {
  if (!log.in_screen) log.plain_clears++;
}
void device_plain_cursor(bool) {}

void device_note(const char* line) {
  log.notes.push_back(line);
}

bool device_begin_screen() {
  if (!screen_available) return false;
  log.in_screen = true;
  return true;
}

void device_end_screen() {
  log.in_screen = false;
}
