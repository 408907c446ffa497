// SPDX-License-Identifier: GPL-2.0-or-later
// A program in a pseudo-terminal, watched through a real terminal emulator
// (testing/emulator.h) on the master side: the end-to-end tests and the
// benchmarks type into it and read back the emulator's cells, cursor and
// modes, the raw bytes and when they came; the job control of a shell, a
// terminal that stops reading, and the program's end.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "testing/emulator.h"

namespace testkit {

// Generous enough that a slow or loaded machine never fails a test.
inline constexpr int kDefaultTimeoutMs = 5000;

struct Chunk {
  size_t offset;  // where it starts in log()
  Clock::time_point at;
};

// How the program sits in the terminal's session.
enum class Job {
  // Its own session, as login_tty makes it; its process group is then
  // orphaned, so the kernel discards the stops a terminal would cause.
  kSessionLeader,
  // A shell's foreground job: a helper process of the same session keeps
  // the group from being orphaned, so Ctrl-Z and SIGTTIN can stop it.
  kForeground,
  // The same, with the helper's group in the foreground: the program's
  // reads get SIGTTIN and its mode changes SIGTTOU.
  kBackground,
};

struct StartOptions {
  std::vector<std::string> argv;  // argv[0] is the path run, as is
  // Applied over the inherited environment after the defaults
  // TERM=xterm-256color, LANG=LC_ALL=C.UTF-8, COLUMNS/LINES unset;
  // std::nullopt removes a variable.
  std::map<std::string, std::optional<std::string>> env;
  std::string cwd;  // empty: the test's own
  int cols = 80;
  int rows = 25;
  Job job = Job::kSessionLeader;
  // As whoever starts the program may leave them: ignored (a shell's
  // `trap '' HUP`, nohup) or blocked in the signal mask.
  std::vector<int> ignored_signals{};
  std::vector<int> blocked_signals{};
  std::optional<uid_t> uid{};  // run as this user; needs root, ignored otherwise
  // The terminal's open file left non-blocking, as another program may leave it.
  bool nonblocking = false;
  // The emulator answers the program's questions (DECRQM, cursor reports),
  // as a terminal does; off: a terminal that answers nothing.
  bool answers = true;
};

class VtermSession {
 public:
  VtermSession() = default;
  ~VtermSession();
  VtermSession(const VtermSession&) = delete;
  VtermSession& operator=(const VtermSession&) = delete;

  // Starts the program on a fresh pseudo-terminal in cooked mode; throws
  // std::runtime_error when it cannot be run.
  void start(const StartOptions& options);

  // Reads whatever the program writes for ms milliseconds.
  void pump(int ms);
  // Pumps until pred holds or timeout_ms passes, and says whether it held.
  // Returns early once the program has ended and all its output is read.
  bool wait_until(const std::function<bool()>& pred, int timeout_ms = kDefaultTimeoutMs);
  bool wait_for_text(const std::string& needle, int timeout_ms = kDefaultTimeoutMs);
  // Pumps until the program has written nothing for quiet_ms, it has ended
  // or timeout_ms passes; says whether it went quiet.
  bool settle(int quiet_ms = 150, int timeout_ms = 10000);
  bool wait_for_log(const std::string& needle, int timeout_ms = kDefaultTimeoutMs);
  // The wait status once the program has ended, pumping meanwhile.
  std::optional<int> wait_exit(int timeout_ms = kDefaultTimeoutMs);

  void send(const std::string& bytes);
  // Bytes drawn onto the emulator's screen by someone else sharing the
  // terminal (the shell, while the program is stopped); not in log().
  void scribble(const std::string& bytes);
  // Types bytes without reading any output meanwhile (a terminal that has
  // stopped reading); throws when they do not fit in the terminal's buffer.
  void send_unread(const std::string& bytes);
  // Bytes the program has written that have not been read yet.
  size_t unread_output() const;
  // A terminal that has stopped reading: nothing is read for ms milliseconds,
  // so the program's writes block once the terminal's buffer is full.
  void stall(int ms);
  // Pumps until the program is stopped (true) or ends or timeout_ms passes.
  bool wait_stopped(int timeout_ms = kDefaultTimeoutMs);
  bool stopped() const { return stopped_; }
  int stop_signal() const { return stop_signal_; }  // what stopped it last
  void resize(int cols, int rows);
  void signal(int sig);
  // As a shell's `fg`: the job's group gets the terminal, then SIGCONT.
  // Only for Job::kForeground and Job::kBackground; false when it failed.
  bool foreground(int timeout_ms = kDefaultTimeoutMs);
  // How often the program has slept or been put off the CPU so far (its
  // context switches), while it runs.
  std::optional<long> wakeups() const;
  void close_master();  // the terminal goes away: a hang-up

  // The screen as the emulator shows it (Emulator has the details).
  const Emulator& screen() const { return *screen_; }
  int cols() const { return screen_->cols(); }
  int rows() const { return screen_->rows(); }
  std::string row_text(int row, bool trim = true) const { return screen_->row_text(row, trim); }
  std::string screen_text() const { return screen_->screen_text(); }
  bool screen_contains(const std::string& needle) const { return screen_->screen_contains(needle); }
  Cell cell(int col, int row) const { return screen_->cell(col, row); }
  Pos cursor() const { return screen_->cursor(); }
  // As xterm has it: set only by DECTCEM (and reset), kept across a
  // restored cursor and the switch back from the alternate screen.
  bool cursor_visible() const { return screen_->cursor_visible(); }
  bool altscreen() const { return screen_->altscreen(); }
  int mouse_mode() const { return screen_->mouse_mode(); }  // VTERM_PROP_MOUSE_*
  const std::string& title() const { return screen_->title(); }
  const std::vector<std::string>& scrollback() const { return screen_->scrollback(); }
  const std::vector<PropChange>& prop_changes() const { return screen_->prop_changes(); }
  bool ever_had(VTermProp prop, int value) const { return screen_->ever_had(prop, value); }
  size_t damage_count() const { return screen_->damage_count(); }

  // Everything the program wrote, and when each piece arrived.
  const std::string& log() const { return log_; }
  const std::vector<Chunk>& chunks() const { return chunks_; }
  Clock::time_point arrival(size_t offset) const;
  Clock::time_point started_at() const { return started_at_; }

  // The pseudo-terminal's modes now and as they were before the program ran.
  std::optional<termios> termios_now() const;
  const termios& termios_before() const { return termios_before_; }
  // The open-file flags (O_NONBLOCK, ...) the program's standard streams share.
  std::optional<int> fd_flags_now() const;
  int fd_flags_before() const { return fd_flags_before_; }

  // The CPU time the program has used so far (all of it once it has ended).
  std::optional<std::chrono::nanoseconds> cpu_time() const;

  pid_t pid() const { return pid_; }
  bool running() const { return pid_ > 0 && !status_; }
  std::optional<int> exit_status() const { return status_; }

 private:
  void open_terminal(const StartOptions& options, bool utf8);
  void spawn(const StartOptions& options);
  void record_status(int status, const struct rusage& usage);
  bool step(Clock::time_point deadline);
  bool drain();
  void feed(const char* data, size_t len);
  void flush_input();
  bool reap();

  std::optional<Emulator> screen_;  // made by start(), for the terminal's size and character set
  int master_ = -1, slave_ = -1, pidfd_ = -1;
  int job_hold_ = -1;            // the job helpers live until this is closed
  pid_t helpers_[2] = {-1, -1};  // and these are they
  pid_t pid_ = -1;
  std::optional<int> status_;
  bool stopped_ = false;
  int stop_signal_ = 0;
  std::chrono::nanoseconds cpu_at_exit_{0};
  Clock::time_point started_at_;

  std::string log_;
  std::vector<Chunk> chunks_;
  std::string to_program_;  // typed bytes and emulator replies not yet written

  termios termios_before_{};
  int fd_flags_before_ = 0;
};

// What of the terminal is not as it was before the program ran: its modes
// (termios, the open-file flags), the cursor's visibility, the normal
// screen, mouse reporting. Empty when all of it is back.
std::string not_restored(const VtermSession& s);

// The differences between two terminal modes in the flags and control
// characters that matter to a program's user; empty when they agree.
std::string termios_diff(const termios& before, const termios& after);

}  // namespace testkit
