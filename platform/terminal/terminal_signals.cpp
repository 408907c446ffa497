// SPDX-License-Identifier: GPL-2.0-or-later
// Signals. The fatal ones (every signal a handler can catch whose default
// action ends the process) put the terminal back from inside the handler,
// with only async-signal-safe calls, then end the process by the same
// signal. Stop, continue and resize only set a flag and wake the device,
// which acts on them between two screen updates.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/terminal/terminal.h"

namespace {

volatile sig_atomic_t stop_flag = 0, continue_flag = 0, resize_flag = 0;
int wakeup_pipe[2] = {-1, -1};

// What the handlers restore. The bytes live in a fixed buffer so that a
// handler never reads a string that is being reallocated.
char restore_bytes[256];
volatile sig_atomic_t restore_length = 0;
struct termios saved_modes, saved_output_modes;
volatile sig_atomic_t modes_saved = 0;
// Set when standard output is another terminal than standard input's: its
// output modes are the screen's own, saved and put back apart.
volatile sig_atomic_t output_modes_saved = 0;
int saved_flags[2] = {-1, -1};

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

// Every byte, also when the terminal is slow and its file left non-blocking
// by another program (a write then fails with EAGAIN until there is room):
// waits for room as a blocking write would, so no part is lost.
// False, with errno saying why, when the rest could not be written.
// Async-signal-safe.
bool write_every_byte(int fd, const char* bytes, std::size_t length) {
  std::size_t done = 0;
  while (done < length) {
    ssize_t n = write(fd, bytes + done, length - done);
    if (n > 0) {
      done += std::size_t(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      struct pollfd room = {fd, POLLOUT, 0};
      poll(&room, 1, -1);  // in a handler, the restore's alarm ends it
    } else {
      if (n == 0) errno = EIO;
      return false;  // the terminal is gone, the disk is full, the file closed
    }
  }
  return true;
}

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

// Writes the restore bytes and puts the modes back, giving up when the
// terminal takes nothing for kRestoreSeconds: then the process ends by
// `sig` all the same.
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
  if (restore_length > 0) {
    // A frame cut by the signal may have left a sequence open: CAN ends it,
    // so the restore is read from its first byte.
    write_every_byte(STDOUT_FILENO, "\x18", 1);
    write_every_byte(STDOUT_FILENO, restore_bytes, restore_length);
  }
  read_away_answers();
  signals_restore_modes();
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

void signals_set_restore(const std::string& bytes) {
  sigset_t all, old;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &old);
  std::size_t n = bytes.size() < sizeof restore_bytes ? bytes.size() : sizeof restore_bytes;
  std::memcpy(restore_bytes, bytes.data(), n);
  restore_length = sig_atomic_t(n);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void signals_save_modes() {
  if (tcgetattr(STDIN_FILENO, &saved_modes) == 0) modes_saved = 1;
  output_modes_saved = 0;
  if (!same_terminal(STDIN_FILENO, STDOUT_FILENO) &&
      tcgetattr(STDOUT_FILENO, &saved_output_modes) == 0)
    output_modes_saved = 1;
  saved_flags[0] = fcntl(STDIN_FILENO, F_GETFL);
  saved_flags[1] = fcntl(STDOUT_FILENO, F_GETFL);
}

void signals_restore_modes() {
  if (modes_saved) tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_modes);
  if (output_modes_saved) tcsetattr(STDOUT_FILENO, TCSADRAIN, &saved_output_modes);
  if (saved_flags[0] >= 0) fcntl(STDIN_FILENO, F_SETFL, saved_flags[0]);
  if (saved_flags[1] >= 0) fcntl(STDOUT_FILENO, F_SETFL, saved_flags[1]);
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

bool same_terminal(int a, int b) {
  struct stat sa, sb;
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev &&
         sa.st_ino == sb.st_ino && sa.st_dev == sb.st_dev;
}

bool write_all(int fd, const std::string& bytes) {
  return write_every_byte(fd, bytes.data(), bytes.size());
}
