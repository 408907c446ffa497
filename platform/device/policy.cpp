// SPDX-License-Identifier: GPL-2.0-or-later
// The device policy, the same over every port: the screen is presented
// before every wait; a wait with nothing to do sleeps until input comes;
// with a button held it wakes at the next tick of the routines' clock, and
// not at all while the routines are busy with it; what the mouse did while
// nobody polled it is forgotten; delays keep time as a metronome.
#include <cstdint>
#include <deque>

#include "platform/console/console_model.h"
#include "platform/console/device.h"
#include "platform/console/keys.h"
#include "platform/device/device_timing.h"
#include "platform/device/mouse_latch.h"
#include "platform/device/port.h"

namespace {

const std::size_t kMaxQueuedKeys = 64;

struct Policy {
  std::deque<uint16_t> keys;
  MouseLatch mouse;
  // The routines waited (a delay) or took a key since they last asked for
  // one: they are busy, as the viewer is while a button is held on its arrow.
  bool routines_acted = false;
  // A poll has shown them a change they have not had the chance to act on
  // yet: the first step of a held arrow comes at once, not a tick later.
  bool poll_showed_change = false;
  int64_t last_delay_end = -1;  // when the last delay was due to end
  int64_t last_bells[kBellsPerSecond] = {-1000, -1000, -1000, -1000};
};

Policy& policy() {
  static Policy p;
  return p;
}

// What has arrived, taken in without waiting.
void look() {
  port_present();
  if (port_input_open()) port_take_input();
}

// Nothing can change until input comes, or `timeout_ms` passes.
void wait_for_input(int64_t timeout_ms) {
  port_present();
  port_wait(timeout_ms);
  if (port_input_open()) port_take_input();
}

int clamp(int v, int low, int high) {
  return v < low ? low : v > high ? high : v;
}

}  // namespace

// --- what the ports hand in ------------------------------------------------

void device_input_key(uint16_t key) {
  std::deque<uint16_t>& keys = policy().keys;
  // A flood (a paste) keeps its newest keys: what was typed last counts.
  if (keys.size() == kMaxQueuedKeys) keys.pop_front();
  keys.push_back(key);
}

void device_input_wheel(bool up) {
  // What a terminal sends for a notch when nobody takes its mouse.
  for (int i = 0; i < console.wheel_keys; i++) device_input_key(up ? KEY_UP : KEY_DOWN);
}

void device_input_press(int button_bit, int col, int row) {
  mouse_latch_press(policy().mouse, button_bit, clamp(col, 1, SCREEN_COLS),
                    clamp(row, 1, SCREEN_ROWS));
}

void device_input_release(int button_bit, int col, int row) {
  mouse_latch_release(policy().mouse, button_bit, clamp(col, 1, SCREEN_COLS),
                      clamp(row, 1, SCREEN_ROWS));
}

void device_input_move(int col, int row) {
  mouse_latch_move(policy().mouse, clamp(col, 1, SCREEN_COLS), clamp(row, 1, SCREEN_ROWS));
}

int device_keys_queued() {
  return int(policy().keys.size());
}

void device_policy_reset() {
  policy() = Policy{};
}

// --- the device ----------------------------------------------------------------

void device_present() {
  port_present();
}

bool device_key_waiting() {
  Policy& p = policy();
  look();
  bool acted = p.routines_acted || p.poll_showed_change;
  p.routines_acted = p.poll_showed_change = false;
  if (!p.keys.empty() || !port_input_open() || mouse_latch_pending(p.mouse)) return !p.keys.empty();
  bool held = mouse_latch_busy(p.mouse);
  if (held && acted) return false;  // they are working the held button: let them go on
  // With a button held, time can change what the routines do, but only
  // from one tick of their clock to the next.
  wait_for_input(held ? ms_to_next_tick(port_now_ms()) : -1);
  return !p.keys.empty();
}

uint16_t device_take_key() {
  Policy& p = policy();
  for (bool waited = false;; waited = true) {
    look();
    // What the mouse did while nobody polled it is not kept for later.
    if (waited) mouse_latch_unpolled(p.mouse);
    if (!p.keys.empty()) break;
    if (!port_input_open()) return 0;  // no keyboard before the screen is up
    wait_for_input(-1);
  }
  uint16_t key = p.keys.front();
  p.keys.pop_front();
  p.routines_acted = true;
  p.last_delay_end = -1;  // a key starts a command: its delays keep their own time
  return key;
}

void device_delay(unsigned milliseconds) {
  Policy& p = policy();
  port_delay_begins(milliseconds);
  // The screen is shown first and the pause counted from then: it is for
  // looking at the screen, however long the frame took to draw.
  port_present();
  int64_t until = delay_end(p.last_delay_end, port_now_ms(), milliseconds);
  p.routines_acted = true;
  for (int64_t left = until - port_now_ms(); left > 0; left = until - port_now_ms()) {
    wait_for_input(left);
    mouse_latch_unpolled(p.mouse);
  }
}

int64_t device_milliseconds() {
  return port_now_ms();
}

void device_mouse_poll(int* col, int* row, int* buttons) {
  Policy& p = policy();
  look();
  if (mouse_latch_pending(p.mouse)) p.poll_showed_change = true;
  mouse_latch_poll(p.mouse, col, row, buttons);
}

bool device_mouse_reset() {
  policy().mouse = MouseLatch{};
  return port_mouse_present();
}

void device_bell() {
  if (bell_may_ring(policy().last_bells, port_now_ms())) port_bell();
}

bool device_begin_screen() {
  Policy& p = policy();
  if (!port_begin_screen()) return false;
  p.mouse = MouseLatch{};
  return true;
}

void device_end_screen() {
  Policy& p = policy();
  port_present();
  port_end_screen();
  p.keys.clear();
  p.mouse = MouseLatch{};
}

void device_shows(int screen, int number, int place) {
  port_shows(screen, number, place);
}
