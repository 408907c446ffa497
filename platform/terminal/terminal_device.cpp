// The terminal device: the program's console on a real terminal. It alone
// reads the terminal (in read_terminal) and waits (in wait_for_input); the
// screen is presented at every wait. Before and after the full-screen part
// the console's output is plain standard output.
#include "platform/terminal/terminal_device.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

#include "platform/console/console_model.h"
#include "platform/console/device.h"
#include "platform/console/glyphs.h"
#include "platform/console/keys.h"
#include "platform/device/device_timing.h"
#include "platform/device/mouse_latch.h"
#include "platform/terminal/input_decoder.h"
#include "platform/terminal/terminal.h"

namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point started = Clock::now();

const std::size_t kMaxQueuedKeys = 64;      // keys typed ahead, at the most
const std::size_t kMaxPendingBytes = 4096;  // beyond what the decoder waits for

int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
}

int64_t now_us() {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started).count();
}

int escape_wait_ms() {
  static int wait = [] {
    const char* value = std::getenv("ESCDELAY");
    int ms = value ? std::atoi(value) : 0;
    return ms > 0 && ms <= 10000 ? ms : 25;
  }();
  return wait;
}

// A DOS shell put its prompt on a line of its own after a program's
// output; a Unix shell starts it where the cursor is. So on a terminal,
// output that ends inside a line gets one line end before anything else
// is said, and at exit. A file or a pipe gets the bytes as they are.
void end_plain_line() {
  TerminalDevice& d = terminal_device();
  if (!d.plain_mid_line) return;
  d.plain_mid_line = false;
  if (isatty(STDOUT_FILENO)) write_all(STDOUT_FILENO, "\n");
}

// Started in the background (`quox2 &`), the reader stops itself before it
// writes anything or changes a mode, as full-screen programs do, and goes
// on once `fg` gives it the terminal. With SIGTTOU ignored, or in a group
// no shell can bring forward (the stop is then discarded), it goes on
// after a few tries.
void wait_for_foreground() {
  const int kTries = 20;
  if (!isatty(STDOUT_FILENO)) return;
  for (int i = 0; i < kTries; i++) {
    pid_t owner = tcgetpgrp(STDOUT_FILENO);
    if (owner < 0 || owner == getpgrp()) return;
    struct sigaction now;
    if (sigaction(SIGTTOU, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) return;
    kill(0, SIGTTOU);  // the whole job stops, as the terminal would stop it
  }
}

bool full_screen() {
  return terminal_device().phase != Phase::kPlain;
}

// --- input -------------------------------------------------------------------

void queue_key(uint16_t key) {
  std::deque<uint16_t>& keys = terminal_device().keys;
  // A flood (a paste) keeps its newest keys: what was typed last counts.
  if (keys.size() == kMaxQueuedKeys) keys.pop_front();
  keys.push_back(key);
}

void take_event(const InputEvent& ev) {
  if (ev.kind == INPUT_KEY && ev.key == KEY_CTRL_L) {
    // Redraws the whole screen, as full-screen terminal programs do; the
    // routines never see it.
    screen_resized();
  } else if (ev.kind == INPUT_KEY) {
    queue_key(ev.key);
  } else if (ev.kind == INPUT_MODE_REPORT) {
    // The answer about left and right margins, taken only soon after the
    // question: a late or unasked one changes nothing, and is no key.
    const int64_t kAnswerWithinMs = 1000;
    TerminalDevice& d = terminal_device();
    bool has = ev.setting >= 1 && ev.setting <= 3;
    if (ev.mode == 69 && has && d.margins_asked_at >= 0 &&
        now_ms() - d.margins_asked_at <= kAnswerWithinMs)
      screen_grant_margins();
  } else if (ev.kind == INPUT_MOUSE && terminal_info().mouse) {
    if (ev.action == MOUSE_WHEEL_UP || ev.action == MOUSE_WHEEL_DOWN) {
      // What the terminal sends for a notch when nobody takes its mouse.
      for (int i = 0; i < console.wheel_keys; i++)
        queue_key(ev.action == MOUSE_WHEEL_UP ? KEY_UP : KEY_DOWN);
      return;
    }
    int col = ev.col - screen_origin_col(), row = ev.row - screen_origin_row();
    col = col < 1 ? 1 : col > SCREEN_COLS ? SCREEN_COLS : col;
    row = row < 1 ? 1 : row > SCREEN_ROWS ? SCREEN_ROWS : row;
    MouseLatch& mouse = terminal_device().mouse;
    if (ev.action == MOUSE_PRESS) {
      mouse_latch_press(mouse, ev.button, col, row);
    } else if (ev.action == MOUSE_RELEASE) {
      mouse_latch_release(mouse, ev.button, col, row);
    } else {
      mouse_latch_move(mouse, col, row);
    }
  }
}

void decode_pending(bool flush) {
  TerminalDevice& d = terminal_device();
  std::string& pending = d.pending;
  std::size_t used = 0;
  while (used < pending.size()) {
    InputEvent ev;
    std::size_t n = decode_input(terminal_info().input,
                                 reinterpret_cast<const unsigned char*>(pending.data()) + used,
                                 pending.size() - used, flush, &ev);
    if (n == 0) break;
    used += n;
    take_event(ev);
  }
  pending.erase(0, used);
  d.sequence_deadline = pending.empty() ? -1 : now_ms() + escape_wait_ms();
}

// The one place that reads the terminal. Whether it took all there was:
// a read that fills the buffer may have left more.
bool read_terminal() {
  char buffer[4096];
  ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
  if (n > 0) {
    std::string& pending = terminal_device().pending;
    pending.append(buffer, std::size_t(n));
    decode_pending(false);
    if (pending.size() > kMaxPendingBytes) decode_pending(true);  // no sequence is this long
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    terminal_gone();  // hung up, or reads fail (EIO): nothing more will come
  }
  return n < ssize_t(sizeof buffer);
}

// `woken`: the handlers' wake-up pipe was seen readable. It is emptied
// then, or when a flag was set, and otherwise left alone: no system call
// on the way of every key.
void service_signals(bool woken = false) {
  const TerminalDevice& d = terminal_device();
  bool stop = signals_take_stop();
  bool resumed = signals_take_continue();
  bool resized = signals_take_resize();
  if (woken || stop || resumed || resized) signals_drain_wakeup();
  if (stop) {
    screen_suspend();
    if (!full_screen() && d.plain_cursor_hidden)
      write_all(STDOUT_FILENO, terminal_info().show_cursor);
    signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);  // stops here until SIGCONT
    signals_rearm_stop();
    resumed = true;
  }
  if (resumed) {
    signals_take_continue();
    if (full_screen()) screen_resume();
    if (!full_screen() && d.plain_cursor_hidden)
      write_all(STDOUT_FILENO, terminal_info().hide_cursor);
  }
  if (resized && full_screen()) screen_resized();
}

// Waits until input arrives, a signal wants attention, or `timeout_ms`
// passes (-1: no limit). An unfinished sequence shortens the wait to its
// deadline and is then decided.
void wait_for_input(int64_t timeout_ms) {
  const TerminalDevice& d = terminal_device();
  int64_t now = now_ms();
  if (d.sequence_deadline >= 0) {
    int64_t left = d.sequence_deadline - now;
    if (left <= 0) {
      decode_pending(true);
      return;
    }
    if (timeout_ms < 0 || left < timeout_ms) timeout_ms = left;
  }
  struct pollfd fds[2] = {{signals_wakeup_fd(), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  int count = full_screen() ? 2 : 1;  // plain output does not read the terminal
  int timeout = timeout_ms < 0 ? -1 : timeout_ms > 1000000 ? 1000000 : int(timeout_ms);
  int ready = poll(fds, nfds_t(count), timeout);
  bool input = ready > 0 && count == 2 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR));
  if (input) terminal_device().drained_at_us = read_terminal() ? now_us() : -1;
  if (d.sequence_deadline >= 0 && now_ms() >= d.sequence_deadline) decode_pending(true);
  service_signals(ready > 0 && (fds[0].revents & POLLIN));
}

// Reads what is there already, without waiting. A key's passage through
// the routines asks several times within a fraction of a millisecond; the
// terminal is asked again only when it was not found drained just now, so
// a key costs one wait, one read and one write. Input that comes in between
// is read by the next look or wait, a moment later.
void look_at_input() {
  const int64_t kAskAgainUs = 1000;
  service_signals();
  if (!full_screen()) return;
  TerminalDevice& d = terminal_device();
  if (d.drained_at_us < 0 || now_us() - d.drained_at_us >= kAskAgainUs) {
    struct pollfd fd = {STDIN_FILENO, POLLIN, 0};
    bool drained = true;
    while (poll(&fd, 1, 0) > 0 && (fd.revents & (POLLIN | POLLHUP | POLLERR))) {
      drained = read_terminal();
      fd.revents = 0;
    }
    d.drained_at_us = drained ? now_us() : -1;
  }
  if (d.sequence_deadline >= 0 && now_ms() >= d.sequence_deadline) decode_pending(true);
}

std::string plain_text(const char* bytes, std::size_t length) {
  std::string out;
  for (std::size_t i = 0; i < length; i++) {
    unsigned char b = bytes[i];
    if (b == '\n' || b == '\r' || b == '\b') {
      out += char(b);
    } else if (b == 0x07) {
      continue;  // the console rings the bell itself
    } else if (b >= 0x20 && b < 0x7F) {
      out += char(b);
    } else if (terminal_info().utf8) {
      utf8_append(out, cp437_unicode[b]);
    } else {
      out += '?';
    }
  }
  return out;
}

}  // namespace

// --- the device ----------------------------------------------------------------

TerminalDevice& terminal_device() {
  static TerminalDevice& state = []() -> TerminalDevice& {
    static TerminalDevice device;
    wait_for_foreground();
    terminal_info();
    signals_install();
    std::atexit(end_plain_line);
    return device;
  }();
  return state;
}

void device_present() {
  terminal_device();  // set up at first use
  screen_present();
}

bool device_key_waiting() {
  TerminalDevice& d = terminal_device();
  screen_present();
  look_at_input();
  bool acted = d.routines_acted;
  d.routines_acted = false;
  if (!d.keys.empty() || !full_screen() || mouse_latch_pending(d.mouse)) return !d.keys.empty();
  bool held = mouse_latch_busy(d.mouse);
  if (held && acted) return false;  // they are working the held button: let them go on
  // Nothing can change until input comes: wait for it, using no CPU. With
  // a button held, time can change what the routines do, but only from one
  // tick of their clock to the next.
  screen_present();
  wait_for_input(held ? ms_to_next_tick(now_ms()) : -1);
  return !d.keys.empty();
}

uint16_t device_take_key() {
  TerminalDevice& d = terminal_device();
  for (bool waited = false;; waited = true) {
    screen_present();
    look_at_input();
    // What the mouse did while nobody polled it is not kept for later.
    if (waited) mouse_latch_unpolled(d.mouse);
    if (!d.keys.empty()) break;
    if (!full_screen()) return 0;  // no keyboard before the screen is up
    wait_for_input(-1);
  }
  uint16_t key = d.keys.front();
  d.keys.pop_front();
  d.routines_acted = true;
  d.last_delay_end = -1;  // a key starts a command: its delays keep their own time
  return key;
}

void device_delay(unsigned milliseconds) {
  TerminalDevice& d = terminal_device();
  int64_t until = delay_end(d.last_delay_end, now_ms(), milliseconds);
  screen_present();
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
  TerminalDevice& d = terminal_device();
  screen_present();
  look_at_input();
  mouse_latch_poll(d.mouse, col, row, buttons);
}

bool device_mouse_reset() {
  TerminalDevice& d = terminal_device();
  d.mouse = MouseLatch{};
  return terminal_info().usable && terminal_info().mouse;
}

int device_adapter() {
  terminal_device();  // set up at first use
  if (!terminal_info().usable) return -2;
  return terminal_info().colours >= 8 ? 9 : 7;
}

void device_bell() {
  TerminalDevice& d = terminal_device();
  if (!bell_may_ring(d.last_bells, now_ms())) return;
  if (full_screen()) {
    screen_bell();
  } else if (terminal_info().usable) {
    write_all(STDOUT_FILENO, "\a");
  }
}

void device_plain_write(const char* bytes, std::size_t length) {
  TerminalDevice& d = terminal_device();
  if (full_screen() || length == 0) return;
  std::fflush(stdout);
  write_all(STDOUT_FILENO, plain_text(bytes, length));
  d.plain_mid_line = bytes[length - 1] != '\n';
}

void device_plain_clear() {
  TerminalDevice& d = terminal_device();
  if (!full_screen() && terminal_info().usable) {
    write_all(STDOUT_FILENO, terminal_info().clear_screen_text);
    d.plain_mid_line = false;  // the cursor is home
  }
}

void device_note(const char* line) {
  terminal_device();  // set up at first use
  end_plain_line();
  std::fprintf(stderr, "%s\n", line);
}

void device_plain_cursor(bool visible) {
  TerminalDevice& d = terminal_device();
  if (full_screen() || !terminal_info().usable) return;
  write_all(STDOUT_FILENO, visible ? terminal_info().show_cursor : terminal_info().hide_cursor);
  d.plain_cursor_hidden = !visible;
  signals_set_restore(d.plain_cursor_hidden ? terminal_info().show_cursor : "");
}

bool device_begin_screen() {
  TerminalDevice& d = terminal_device();
  const TerminalInfo& info = terminal_info();
  if (!info.usable) {
    std::string why = "quox2: " + info.why_not + "; it needs a terminal to run full-screen.";
    device_note(why.c_str());
    return false;
  }
  d.phase = Phase::kFullScreen;
  if (!screen_open()) {
    d.phase = Phase::kPlain;
    device_note("quox2: the terminal could not be set up.");
    return false;
  }
  if (screen_asked_for_margins()) d.margins_asked_at = now_ms();
  d.plain_mid_line = false;  // the closing screen starts on a cleared screen
  return true;
}

void device_end_screen() {
  TerminalDevice& d = terminal_device();
  screen_present();
  screen_close();
  d.keys.clear();
  d.pending.clear();
  d.sequence_deadline = -1;
  // The cursor is still hidden for the closing screen's plain output.
  if (d.plain_cursor_hidden) {
    write_all(STDOUT_FILENO, terminal_info().hide_cursor);
    signals_set_restore(terminal_info().show_cursor);
  }
}
