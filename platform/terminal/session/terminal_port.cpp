// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal port: the device policy's view of a real terminal, and the
// device's calls for plain output. It alone reads the terminal
// (read_terminal; but for a dying signal handler, which reads the answers
// still awaited away) and sleeps (in poll(), on the terminal and on the
// signal handlers' wake-up pipe); the screen and every byte written are the
// session's.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/console/console_model.h"
#include "platform/console/device.h"
#include "platform/console/keys.h"
#include "platform/device/port.h"
#include "platform/terminal/decoder/input_decoder.h"
#include "platform/terminal/session/session.h"
#include "platform/terminal/terminfo/terminfo.h"

namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point started = Clock::now();

const std::size_t kMaxPendingBytes = 4096;  // beyond what the decoder waits for

// Input read but not yet decoded, and when an unfinished sequence is decided.
std::string pending;
int64_t sequence_deadline = -1;
int64_t drained_at_us = -1;  // when the terminal's input was last read to its end
// The question about left and right margins, asked on taking the screen:
// an answer is believed only soon after. Until the terminal's answers are
// all in, they are waited for before the terminal is given back, or the
// shell would read them as typed.
int64_t margins_asked_at = -1;
bool answers_awaited = false;
const int64_t kAnswersWaitMs = 1000;  // a terminal may answer nothing at all

// The answers are all in, or no longer waited for.
void answers_done() {
  answers_awaited = false;
  signals_answers_in();
}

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

// --- input -------------------------------------------------------------------

void take_event(const InputEvent& ev) {
  if (ev.kind == INPUT_KEY && ev.key == KEY_CTRL_L) {
    // Redraws the whole screen, as full-screen terminal programs do; the
    // routines never see it.
    screen_resized();
  } else if (ev.kind == INPUT_KEY) {
    device_input_key(ev.key);
  } else if (ev.kind == INPUT_MODE_REPORT) {
    // The answer about left and right margins, taken only soon after the
    // question: a late or unasked one changes nothing, and is no key.
    const int64_t kAnswerWithinMs = 1000;
    bool has = ev.setting >= 1 && ev.setting <= 3;
    if (ev.mode == 69 && has && margins_asked_at >= 0 &&
        now_ms() - margins_asked_at <= kAnswerWithinMs)
      screen_grant_margins();
  } else if (ev.kind == INPUT_DEVICE_ATTRIBUTES) {
    answers_done();
  } else if (ev.kind == INPUT_MOUSE && terminal_info().mouse) {
    if (ev.action == MOUSE_WHEEL_UP || ev.action == MOUSE_WHEEL_DOWN) {
      device_input_wheel(ev.action == MOUSE_WHEEL_UP);
      return;
    }
    int col = ev.col - screen_origin_col(), row = ev.row - screen_origin_row();
    if (ev.action == MOUSE_PRESS) {
      device_input_press(ev.button, col, row);
    } else if (ev.action == MOUSE_RELEASE) {
      device_input_release(ev.button, col, row);
    } else {
      device_input_move(col, row);
    }
  }
}

void decode_pending(bool flush) {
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
  sequence_deadline = pending.empty() ? -1 : now_ms() + escape_wait_ms();
}

// The one place that reads the terminal. Whether it took all there was:
// a read that fills the buffer may have left more.
bool read_terminal() {
  char buffer[4096];
  // Past the wait's deadline no answer is waited for, on leaving or by a
  // dying handler: a terminal that never answers no longer costs each read
  // two system calls to hold the signals.
  if (answers_awaited && now_ms() - margins_asked_at >= kAnswersWaitMs) answers_done();
  sigset_t old;
  bool held = signals_hold(&old);
  ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
  int read_errno = errno;
  signals_input_read(buffer, n > 0 ? std::size_t(n) : 0, held ? &old : nullptr);
  errno = read_errno;
  if (n > 0) {
    pending.append(buffer, std::size_t(n));
    decode_pending(false);
    if (pending.size() > kMaxPendingBytes) decode_pending(true);  // no sequence is this long
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    terminal_gone();  // hung up, or reads fail (EIO): nothing more will come
  }
  return n < ssize_t(sizeof buffer);
}

// Reads until the answers asked for on taking the screen are in, for a
// second at the most. A signal that
// cuts the wait short (a resize, Ctrl-Z) is acted on later: the wait goes
// on to the same deadline, or the answers would come after it, to the shell.
void await_answers() {
  while (answers_awaited) {
    int64_t left = margins_asked_at + kAnswersWaitMs - now_ms();
    if (left <= 0) break;
    struct pollfd fd = {STDIN_FILENO, POLLIN, 0};
    int ready = poll(&fd, 1, int(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    read_terminal();
  }
  answers_done();
}

// `woken`: the handlers' wake-up pipe was seen readable. It is emptied
// then, or when a flag was set, and otherwise left alone: no system call
// on the way of every key.
void service_signals(bool woken = false) {
  bool stop = signals_take_stop();
  bool resumed = signals_take_continue();
  bool resized = signals_take_resize();
  if (woken || stop || resumed || resized) signals_drain_wakeup();
  if (stop) {
    await_answers();
    screen_suspend();
    plain_stop();
    signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);  // stops here until SIGCONT
    signals_rearm_stop();
    resumed = true;
  }
  if (resumed) {
    signals_take_continue();
    if (screen_up()) screen_resume();
    plain_continue();
  }
  if (resized && screen_up()) screen_resized();
}

// Sets the port up at first use: waits to be in the foreground, looks at the
// terminal once, takes its signals. Every device and port call makes sure of
// it; the screen writer on a stream (screen_open_stream) does not.
void terminal_start() {
  static bool started_up = false;
  if (started_up) return;
  started_up = true;
  wait_for_foreground();
  terminal_info();
  signals_install();
  std::atexit(plain_at_exit);
}

}  // namespace

// --- the device's plain output ---------------------------------------------------

void device_plain_write(const char* bytes, std::size_t length) {
  terminal_start();
  plain_write(bytes, length);
}

void device_plain_clear() {
  terminal_start();
  plain_clear();
}

void device_plain_cursor(bool visible) {
  terminal_start();
  plain_cursor(visible);
}

void device_note(const char* line) {
  terminal_start();
  plain_note(line);
}

int device_adapter() {
  terminal_start();
  if (!terminal_info().usable) return -2;
  return terminal_info().colours >= 8 ? 9 : 7;
}

// --- the port ------------------------------------------------------------------

void port_present() {
  terminal_start();
  screen_present();
}

int64_t port_now_ms() {
  return now_ms();
}

// An unfinished sequence shortens the wait to its deadline and is then
// decided. Plain output reads no input: only the signals are waited for.
void port_wait(int64_t timeout_ms) {
  terminal_start();
  int64_t now = now_ms();
  if (sequence_deadline >= 0) {
    int64_t left = sequence_deadline - now;
    if (left <= 0) {
      decode_pending(true);
      return;
    }
    if (timeout_ms < 0 || left < timeout_ms) timeout_ms = left;
  }
  struct pollfd fds[2] = {{signals_wakeup_fd(), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  int count = screen_up() ? 2 : 1;
  int timeout = timeout_ms < 0 ? -1 : timeout_ms > 1000000 ? 1000000 : int(timeout_ms);
  int ready = poll(fds, nfds_t(count), timeout);
  bool input = ready > 0 && count == 2 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR));
  if (input) drained_at_us = read_terminal() ? now_us() : -1;
  if (sequence_deadline >= 0 && now_ms() >= sequence_deadline) decode_pending(true);
  service_signals(ready > 0 && (fds[0].revents & POLLIN));
}

// Reads what is there already, without waiting. A key's passage through
// the routines asks several times within a fraction of a millisecond; the
// terminal is asked again only when it was not found drained just now, so
// a key costs one wait, one read and one write. Input that comes in between
// is read by the next look or wait, a moment later.
void port_take_input() {
  const int64_t kAskAgainUs = 1000;
  service_signals();
  if (!screen_up()) return;
  if (drained_at_us < 0 || now_us() - drained_at_us >= kAskAgainUs) {
    struct pollfd fd = {STDIN_FILENO, POLLIN, 0};
    bool drained = true;
    while (poll(&fd, 1, 0) > 0 && (fd.revents & (POLLIN | POLLHUP | POLLERR))) {
      drained = read_terminal();
      fd.revents = 0;
    }
    drained_at_us = drained ? now_us() : -1;
  }
  if (sequence_deadline >= 0 && now_ms() >= sequence_deadline) decode_pending(true);
}

bool port_input_open() {
  terminal_start();
  return screen_up();
}

void port_delay_begins(unsigned) {}

bool port_mouse_present() {
  terminal_start();
  return terminal_info().usable && terminal_info().mouse;
}

void port_bell() {
  terminal_start();
  screen_bell();
}

bool port_begin_screen() {
  terminal_start();
  const TerminalInfo& info = terminal_info();
  if (!info.usable) {
    std::string why = "quox2: " + info.why_not + "; it needs a terminal to run full-screen.";
    device_note(why.c_str());
    return false;
  }
  std::string why;
  if (!screen_open(&why)) {
    device_note(("quox2: the terminal could not be set up: " + why + ".").c_str());
    return false;
  }
  if (screen_asked_for_margins()) {
    margins_asked_at = now_ms();
    answers_awaited = true;
    signals_await_answers(kAnswersWaitMs);
  }
  plain_screen_taken();
  return true;
}

void port_end_screen() {
  await_answers();
  screen_close();
  pending.clear();
  sequence_deadline = -1;
  plain_screen_given();
}

// A terminal shows the cells alone; what they are is nothing to it.
void port_shows(int, int, int) {}
