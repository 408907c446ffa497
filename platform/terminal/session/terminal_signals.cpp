// SPDX-License-Identifier: GPL-2.0-or-later
// Signals. The fatal ones (every signal a handler can catch whose default
// action ends the process) have the session put the terminal back from
// inside the handler, with only async-signal-safe calls, then end the
// process by the same signal. Stop, continue and resize only set a flag and wake the device,
// which acts on them between two screen updates.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/terminal/session/session.h"

namespace {

volatile sig_atomic_t stop_flag = 0, continue_flag = 0, resize_flag = 0;
int wakeup_pipe[2] = {-1, -1};

// Every catchable signal whose default action ends the process, as
// signal(7) has them, but the real-time ones, which are counted at run time.
// SIGPIPE too: while the screen is up the output is a terminal, which raises
// it never, so it comes from `kill` and ends us like the others; before and
// after, ended by a closed pipe (`quox2 /? | head -1`), the reader stops
// quietly, as the default would.
const int ending_signals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGTERM,   SIGPIPE, SIGALRM,
    SIGUSR1,   SIGUSR2, SIGPROF, SIGVTALRM, SIGXCPU, SIGXFSZ,
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
// The faults: the kernel delivers them whatever the disposition, so they
// are caught even where whoever started us ignored them.
const int crash_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

// The answers to the questions asked on taking the screen, while they are
// still to come, and until when they are read away. The input read is
// followed as far as the last answer's end, by the device as it reads and by
// a dying handler after it, so that bytes the device read but had not yet
// decoded are not waited for again.
volatile sig_atomic_t answers_awaited = 0;
struct timespec answers_deadline;
enum AnswerScan { kText, kEsc, kCsi, kParams };
volatile sig_atomic_t answer_scan = kText;

// The answer to the device attributes request, which comes last, is
// Esc [ ? digits and semicolons c. Async-signal-safe.
void follow_answers(const char* bytes, std::size_t length) {
  int state = answer_scan;
  for (std::size_t i = 0; i < length && answers_awaited; i++) {
    char c = bytes[i];
    if (c == '\x1b') {
      state = kEsc;
    } else if (state == kEsc) {
      state = c == '[' ? kCsi : kText;
    } else if (state == kCsi) {
      state = c == '?' ? kParams : kText;
    } else if (state == kParams && c == 'c') {
      answers_awaited = 0;
    } else if (state == kParams && !((c >= '0' && c <= '9') || c == ';')) {
      state = kText;
    }
  }
  answer_scan = state;
}

// A terminal that reads nothing (hung, or stopped with Ctrl-S) must not
// keep a dying program: the restore gives up after this long.
const unsigned kRestoreSeconds = 3;
volatile sig_atomic_t dying_by = 0;  // the signal being died of

void die_by(int sig) {
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
}

void on_restore_timeout(int) {
  die_by(dying_by);
  _exit(128 + dying_by);  // the signal was blocked by whoever started us
}

long ms_until(const struct timespec& deadline) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (deadline.tv_sec - now.tv_sec) * 1000 + (deadline.tv_nsec - now.tv_nsec) / 1000000;
}

// Reads the terminal, in its raw mode still, until the last answer is in
// or the deadline passes. What else comes meanwhile (the other answers,
// keys) goes with it. Async-signal-safe.
void read_away_answers() {
  char buffer[256];
  while (answers_awaited) {
    long left = ms_until(answers_deadline);
    if (left <= 0) return;
    struct pollfd fd = {STDIN_FILENO, POLLIN, 0};
    int ready = poll(&fd, 1, int(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return;  // the terminal is gone
    follow_answers(buffer, std::size_t(n));
  }
}

// Has the session write the restore bytes and put the modes back, giving up
// when the terminal takes nothing for kRestoreSeconds: then the process ends
// by `sig` all the same.
void restore_now(int sig) {
  dying_by = sig;
  struct sigaction timeout;
  std::memset(&timeout, 0, sizeof timeout);
  timeout.sa_handler = on_restore_timeout;
  sigemptyset(&timeout.sa_mask);
  sigaction(SIGALRM, &timeout, nullptr);
  sigset_t alarm_only;
  sigemptyset(&alarm_only);
  sigaddset(&alarm_only, SIGALRM);
  sigprocmask(SIG_UNBLOCK, &alarm_only, nullptr);
  alarm(kRestoreSeconds);
  session_write_restore();
  read_away_answers();
  session_restore_modes();
  alarm(0);
}

void on_fatal(int sig) {
  int saved_errno = errno;
  restore_now(sig);
  die_by(sig);
  errno = saved_errno;  // a crash comes back here and faults again, now fatally
}

void wake() {
  int saved_errno = errno;
  char byte = 0;
  ssize_t ignored = write(wakeup_pipe[1], &byte, 1);
  (void)ignored;
  errno = saved_errno;
}

void on_stop(int) {
  stop_flag = 1;
  wake();
}
void on_continue(int) {
  continue_flag = 1;
  wake();
}
void on_resize(int) {
  resize_flag = 1;
  wake();
}

void handle(int sig, void (*handler)(int)) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a wait is interrupted and looks at the flags
  sigaction(sig, &action, nullptr);
}

// A hang-up or interrupt ignored by whoever started us (nohup, a shell's
// trap '') stays ignored.
void handle_unless_ignored(int sig) {
  struct sigaction old;
  if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return;
  handle(sig, on_fatal);
}

bool take(volatile sig_atomic_t& flag) {
  if (!flag) return false;
  flag = 0;
  return true;
}

}  // namespace

void signals_install() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  if (pipe(wakeup_pipe) == 0) {
    for (int fd : wakeup_pipe) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  for (int sig : ending_signals) handle_unless_ignored(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++) handle_unless_ignored(sig);
  for (int sig : crash_signals) handle(sig, on_fatal);
  handle(SIGTSTP, on_stop);
  handle(SIGCONT, on_continue);
  handle(SIGWINCH, on_resize);
}

void signals_await_answers(int ms) {
  clock_gettime(CLOCK_MONOTONIC, &answers_deadline);
  answers_deadline.tv_sec += ms / 1000;
  answers_deadline.tv_nsec += long(ms % 1000) * 1000000;
  if (answers_deadline.tv_nsec >= 1000000000) {
    answers_deadline.tv_sec++;
    answers_deadline.tv_nsec -= 1000000000;
  }
  answer_scan = kText;
  answers_awaited = 1;
}

bool signals_hold(sigset_t* old) {
  if (!answers_awaited) return false;
  sigset_t all;
  sigfillset(&all);
  return sigprocmask(SIG_BLOCK, &all, old) == 0;
}

void signals_input_read(const char* bytes, std::size_t length, const sigset_t* held) {
  if (answers_awaited) follow_answers(bytes, length);
  if (held) sigprocmask(SIG_SETMASK, held, nullptr);
}

void signals_answers_in() {
  answers_awaited = 0;
}

void signals_rearm_stop() {
  handle(SIGTSTP, on_stop);
}

bool signals_take_stop() {
  return take(stop_flag);
}
bool signals_take_continue() {
  return take(continue_flag);
}
bool signals_take_resize() {
  return take(resize_flag);
}
int signals_wakeup_fd() {
  return wakeup_pipe[0];
}

void signals_drain_wakeup() {
  char buffer[64];
  while (wakeup_pipe[0] >= 0 && read(wakeup_pipe[0], buffer, sizeof buffer) > 0) {
  }
}

void terminal_gone() {
  restore_now(SIGHUP);
  signal(SIGHUP, SIG_DFL);
  raise(SIGHUP);  // ends us by hang-up, unless whoever started us blocks it
  _exit(1);
}
