// SPDX-License-Identifier: GPL-2.0-or-later
// The scripted device: virtual time, queued input, a log of what went out.
// It is a port of the device policy like the terminal and the page: waits
// jump the virtual clock to the next scripted event or to their deadline.
#include "tests/scripted_device.h"

#include <algorithm>
#include <cstring>
#include <deque>

#include "platform/console/console_model.h"
#include "platform/console/device.h"
#include "platform/console/keys.h"
#include "platform/device/port.h"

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
int buttons_down = 0;  // as the last mouse state given to the policy had them
bool mouse_present = true;
int adapter = 9;
bool screen_available = true;
bool in_screen = false;
int64_t present_cost_ms = 0, look_cost_ms = 0;
unsigned char presented[SCREEN_COLS * SCREEN_ROWS * 2];  // the last frame
ScriptLog log;

int64_t next_event_time() {
  int64_t next = INT64_MAX;
  if (!keys.empty()) next = std::min(next, keys.front().at);
  if (!mouse_states.empty()) next = std::min(next, mouse_states.front().at);
  return next;
}

}  // namespace

// --- the script -----------------------------------------------------------

void script_reset() {
  console_reset();
  device_policy_reset();
  now_ms = 0;
  keys.clear();
  mouse_states.clear();
  buttons_down = 0;
  mouse_present = true;
  adapter = 9;
  screen_available = true;
  in_screen = false;
  present_cost_ms = look_cost_ms = 0;
  std::memcpy(presented, console.cells, sizeof presented);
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
void script_set_present_cost(int64_t ms) {
  present_cost_ms = ms;
}
void script_set_look_cost(int64_t ms) {
  look_cost_ms = ms;
}
const ScriptLog& script_log() {
  return log;
}
int script_keys_left() {
  return int(keys.size()) + device_keys_queued();
}

// --- the port -------------------------------------------------------------------

void port_present() {
  log.presents++;
  if (std::memcmp(presented, console.cells, sizeof presented) == 0) return;  // nothing to draw
  std::memcpy(presented, console.cells, sizeof presented);
  now_ms += present_cost_ms;
}

int64_t port_now_ms() {
  return now_ms;
}

// Jumps to the next scripted event or the deadline, whichever comes first.
// Waiting for input the script will never give ends the script.
void port_wait(int64_t timeout_ms) {
  log.waits.push_back(timeout_ms);
  if (std::memcmp(presented, console.cells, sizeof presented) != 0) log.unshown_waits++;
  int64_t next = next_event_time();
  if (timeout_ms < 0 && next == INT64_MAX) throw ScriptEnded{};
  int64_t until = timeout_ms < 0 ? next : std::min(next, now_ms + timeout_ms);
  if (until > now_ms) now_ms = until;
}

// Mouse states that have come, as the driver reports them, and the keys
// that have come, one at a time as the routines take them (a terminal's
// buffer holds what is typed ahead; the policy's queue is shorter).
void port_take_input() {
  now_ms += look_cost_ms;
  while (!mouse_states.empty() && mouse_states.front().at <= now_ms) {
    TimedMouse m = mouse_states.front();
    mouse_states.pop_front();
    if (mouse_present) {
      int pressed = m.buttons & ~buttons_down, released = buttons_down & ~m.buttons;
      for (int bit = 0; bit < 3; bit++) {
        if (pressed & (1 << bit)) device_input_press(bit, m.col, m.row);
        if (released & (1 << bit)) device_input_release(bit, m.col, m.row);
      }
      device_input_move(m.col, m.row);
    }
    buttons_down = m.buttons;
  }
  if (device_keys_queued() == 0 && !keys.empty() && keys.front().at <= now_ms) {
    TimedKey key = keys.front();
    keys.pop_front();
    if (key.wheel) {
      device_input_wheel(key.code == KEY_UP);
    } else {
      device_input_key(key.code);
    }
  }
}

// The routines' own tests run them without the full screen as well.
bool port_input_open() {
  return true;
}

void port_delay_begins(unsigned milliseconds) {
  log.delays.push_back(milliseconds);
  log.delay_starts.push_back(now_ms);
}

bool port_mouse_present() {
  return mouse_present;
}

void port_bell() {
  log.bells++;
}

bool port_begin_screen() {
  if (!screen_available) return false;
  in_screen = log.in_screen = true;
  return true;
}

void port_end_screen() {
  in_screen = log.in_screen = false;
}

void port_shows(int screen, int number, int place) {
  log.shown.push_back(
      {screen, number, place, now_ms,
       std::string(reinterpret_cast<const char*>(console.cells), sizeof console.cells)});
}

// --- the device's output ------------------------------------------------------

int device_adapter() {
  return adapter;
}

void device_plain_write(const char* bytes, std::size_t length) {
  if (!in_screen) log.plain_output.append(bytes, length);
}
void device_plain_clear() {
  if (!in_screen) log.plain_clears++;
}
void device_plain_cursor(bool) {}

void device_note(const char* line) {
  log.notes.push_back(line);
}
