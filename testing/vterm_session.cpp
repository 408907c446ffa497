// SPDX-License-Identifier: GPL-2.0-or-later
#include "testing/vterm_session.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

// Runs one program on a pseudo-terminal and plays the terminal at the master end. start() opens
// the terminal, forks and execs; after that no thread reads in the background, so output moves
// only while a caller is inside pump(), send() or one of the waits, which loop over step(). step()
// polls the master and the program's pidfd; drain() then hands output to feed(), which logs it and
// passes it to the emulator. Emulator replies and typed bytes share the queue to_program_, which
// flush_input() empties. Once reap() has stored the wait status, running() is false and the last
// output is drained.
extern char** environ;

namespace testkit {
namespace {

// Without a pidfd the end of the program is noticed by polling this often.
constexpr int kExitPollMs = 10;

// Reads errno at the moment of the call, so it has to come straight after the system call that
// failed.
std::runtime_error sys_error(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

using Env = std::map<std::string, std::optional<std::string>>;

// Later steps win: the inherited variables, then the fixed defaults, then the overrides. A nullopt
// stays in the map as a marker, and spawn() leaves that name out.
Env build_env(const Env& overrides) {
  Env env;
  for (char** e = environ; *e != nullptr; ++e) {
    const char* eq = std::strchr(*e, '=');
    // Split at the first '=', so A=b=c is the name A with the value b=c.
    if (eq != nullptr) env[std::string(*e, size_t(eq - *e))] = std::string(eq + 1);
  }
  env["TERM"] = "xterm-256color";
  env["LANG"] = "C.UTF-8";
  env["LC_ALL"] = "C.UTF-8";
  // Inherited sizes would override the terminal's own.
  env["COLUMNS"] = std::nullopt;
  env["LINES"] = std::nullopt;
  for (const auto& [name, value] : overrides) env[name] = value;
  return env;
}

// The character set as a program's setlocale(LC_ALL, "") would pick it.
bool locale_is_utf8(const Env& env) {
  std::string ctype;
  // The first name with a non-empty value decides alone: LC_ALL=C with LANG=C.UTF-8 is not UTF-8.
  // As build_env() sets LC_ALL, a test that wants another character set has to override that one.
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    auto it = env.find(name);
    if (it != env.end() && it->second && !it->second->empty()) {
      ctype = *it->second;
      break;
    }
  }
  // Lower case lets C.UTF-8 and en_US.utf8 both match.
  std::transform(ctype.begin(), ctype.end(), ctype.begin(), ::tolower);
  return ctype.find("utf-8") != std::string::npos || ctype.find("utf8") != std::string::npos;
}

// The modes of a freshly opened xterm.
termios cooked_termios(bool utf8) {
  // Control characters not set below, such as VEOL, stay 0, which on Linux disables them.
  termios t{};
  // With IUTF8 the kernel's own line editing erases a whole multi-byte character, not just its
  // last byte.
  t.c_iflag = BRKINT | ICRNL | IXON | IMAXBEL | (utf8 ? IUTF8 : 0);
  t.c_oflag = OPOST | ONLCR;
  t.c_cflag = CS8 | CREAD;
  t.c_lflag = ISIG | ICANON | IEXTEN | ECHO | ECHOE | ECHOK | ECHOCTL | ECHOKE;
  t.c_cc[VINTR] = 0x03;
  t.c_cc[VQUIT] = 0x1C;
  t.c_cc[VERASE] = 0x7F;
  t.c_cc[VKILL] = 0x15;
  t.c_cc[VEOF] = 0x04;
  t.c_cc[VSTART] = 0x11;
  t.c_cc[VSTOP] = 0x13;
  t.c_cc[VSUSP] = 0x1A;
  t.c_cc[VREPRINT] = 0x12;
  t.c_cc[VWERASE] = 0x17;
  t.c_cc[VLNEXT] = 0x16;
  t.c_cc[VDISCARD] = 0x0F;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, B38400);
  cfsetospeed(&t, B38400);
  return t;
}

// The helpers of a job (see Job) wait here until the session ends.
[[noreturn]] void hold(int hold_fd) {
  // Nothing else stays open: the report pipe, above all, must reach its end.
  if (hold_fd > 0) ::close_range(0, unsigned(hold_fd) - 1, 0);
  ::close_range(unsigned(hold_fd) + 1, ~0U, 0);
  char byte;
  // Nobody writes to this pipe. The read returns 0 once the last write end is closed, which also
  // happens when the test process dies, so helpers do not linger after a crash.
  while (::read(hold_fd, &byte, 1) != 0 && errno == EINTR) {
  }
  ::_exit(0);
}

// The job's group, which the keeper makes the terminal's foreground one when
// asked (SIGUSR1), as a shell's `fg` does.
volatile pid_t job_group = -1;

void on_foreground_request(int) {
  // Opened afresh because hold() has closed every descriptor but its pipe. This runs in a signal
  // handler, so it keeps to async-signal-safe calls.
  int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY);
  if (tty < 0) return;
  ::tcsetpgrp(tty, job_group);
  ::close(tty);
}

// In the child, on the terminal already made its controlling one: a helper
// process gets a group of its own (the foreground one for a background job)
// and a second helper joins the child's group, so that the group has a
// member whose parent is in another group of the same session. Their
// process ids go to pids_fd.
void make_job(Job job, int hold_fd, int pids_fd) {
  // The child waits on this pipe until the helpers are in place, so the program cannot run before
  // its group is set up.
  int sync[2];
  if (::pipe(sync) < 0) ::_exit(126);
  pid_t leader = ::getpid();
  pid_t keeper = ::fork();
  if (keeper < 0) ::_exit(126);
  if (keeper == 0) {
    // The helpers never stop, so they always see the end of the hold pipe;
    // ignoring SIGTTOU also lets the keeper set the foreground from behind.
    for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU}) ::signal(sig, SIG_IGN);
    // Set before the handler that reads it is installed.
    job_group = leader;
    ::signal(SIGUSR1, on_foreground_request);
    ::setpgid(0, 0);
    // The keeper's own group takes the terminal, which leaves the program's group behind it. This
    // comes before the fork of the member, and so before the byte that lets the program go on.
    if (job == Job::kBackground) ::tcsetpgrp(STDIN_FILENO, ::getpid());
    pid_t member = ::fork();
    if (member == 0) {
      ::setpgid(0, leader);
      // Sent only after setpgid, so the byte means that the member has joined the group.
      ssize_t ignored = ::write(sync[1], "j", 1);
      (void)ignored;
      hold(hold_fd);
    }
    // The keeper comes first: foreground() sends its request to helpers_[0].
    pid_t pids[2] = {::getpid(), member};
    ssize_t ignored = ::write(pids_fd, pids, sizeof pids);
    (void)ignored;
    hold(hold_fd);
  }
  char byte;
  while (::read(sync[0], &byte, 1) < 0 && errno == EINTR) {
  }
  ::close(sync[0]);
  ::close(sync[1]);
}

std::chrono::nanoseconds cpu_of(const rusage& usage) {
  using std::chrono::microseconds;
  using std::chrono::seconds;
  // The microsecond parts may add up to more than a second; the duration sum carries it: 1.7 s
  // user and 0.6 s system give 1 s + 1300000 us = 2.3 s.
  return seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

int ms_until(Clock::time_point deadline) {
  // The cast cuts 2.7 ms to 2 and the 1 added makes it 3. A deadline 5 ms past gives -4, raised to
  // 0, because poll takes a negative timeout as no limit at all.
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  // Round up so a poll never returns just before the deadline and spins.
  return std::max<int>(0, int(left.count()) + 1);
}

}  // namespace

// The order matters. The program has to be gone before the helpers become our children, and
// job_hold_ has to be closed before they are waited for, since they end only when that pipe does.
VtermSession::~VtermSession() {
  if (running()) {
    // The whole process group, so nothing the program started outlives it.
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    int st = 0;
    while (::waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
    }
  }
  for (int fd : {master_, slave_, pidfd_, job_hold_})
    if (fd >= 0) ::close(fd);
  // Without their hold pipe the job's helpers end; the program has ended,
  // so they are our children now.
  for (pid_t helper : helpers_) {
    int st = 0;
    // An id of -1 means there is no such helper; passed to waitpid it would reap any child of the
    // test.
    while (helper > 0 && ::waitpid(helper, &st, 0) < 0 && errno == EINTR) {
    }
  }
}

void VtermSession::start(const StartOptions& options) {
  // screen_ is never reset, so a start() that failed after making it has used up the session too.
  if (screen_) throw std::logic_error("a session runs one program");
  if (options.argv.empty()) throw std::invalid_argument("no program to run");
  Env env = build_env(options.env);
  // Taken from the environment the program will get, so that the emulator and the terminal's line
  // editing agree with it on the character set.
  bool utf8 = locale_is_utf8(env);
  screen_.emplace(options.rows, options.cols, utf8);
  if (options.answers)
    screen_->on_reply([this](const char* s, size_t len) { to_program_.append(s, len); });

  open_terminal(options, utf8);
  // spawn() takes env as the complete environment, not as overrides, so the merged map replaces
  // the caller's.
  StartOptions resolved = options;
  resolved.env = env;
  spawn(resolved);
}

// Leaves both ends open and close-on-exec. The master is non-blocking, which drain() and
// flush_input() need: they run until EAGAIN, and a blocking call would hang there.
void VtermSession::open_terminal(const StartOptions& options, bool utf8) {
  termios modes = cooked_termios(utf8);
  winsize size{};
  size.ws_col = (unsigned short)options.cols;
  size.ws_row = (unsigned short)options.rows;
  if (::openpty(&master_, &slave_, nullptr, &modes, &size) < 0) throw sys_error("openpty");
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
  // Read before the program can touch them.
  if (::tcgetattr(slave_, &termios_before_) < 0) throw sys_error("tcgetattr");
  // O_NONBLOCK belongs to the open file, which slave_ shares with the program's standard streams.
  // That is why a change the program makes can be seen from here.
  if (options.nonblocking) ::fcntl(slave_, F_SETFL, ::fcntl(slave_, F_GETFL) | O_NONBLOCK);
  // Read after the option is applied, so a terminal handed over non-blocking is not reported as
  // changed by the program.
  fd_flags_before_ = ::fcntl(slave_, F_GETFL);
}

void VtermSession::spawn(const StartOptions& options) {
  // Everything the child needs is built before fork: it only makes system calls.
  std::vector<std::string> env_strings;
  for (const auto& [name, value] : options.env)
    if (value) env_strings.push_back(name + "=" + *value);
  std::vector<char*> envp, argv;
  // Pointers are taken only once the vector is complete: a later push_back could move the strings
  // and leave them dangling.
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = options.argv;
  for (auto& s : args) argv.push_back(s.data());
  argv.push_back(nullptr);
  const char* cwd = options.cwd.empty() ? nullptr : options.cwd.c_str();

  sigset_t blocked;
  sigemptyset(&blocked);
  for (int sig : options.blocked_signals) sigaddset(&blocked, sig);
  const std::vector<int>& ignored = options.ignored_signals;
  // A plain value and a flag: GCC cannot see through an optional across fork.
  bool as_user = ::geteuid() == 0 && options.uid.has_value();
  uid_t uid = as_user ? *options.uid : 0;

  int report[2];  // carries errno from a failed chdir or exec
  // Close-on-exec turns success into end of file: a working execve closes the write end and the
  // parent reads 0 bytes, while a failure sends errno first.
  if (::pipe2(report, O_CLOEXEC) < 0) throw sys_error("pipe2");
  int hold[2] = {-1, -1}, helpers[2] = {-1, -1};
  if (options.job != Job::kSessionLeader) {
    if (::pipe2(hold, O_CLOEXEC) < 0 || ::pipe2(helpers, O_CLOEXEC) < 0) throw sys_error("pipe2");
    // The helpers outlive the program; as its orphans they come back here
    // to be reaped, rather than to an init that may never reap them.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  }
  pid_t pid = ::fork();
  if (pid < 0) throw sys_error("fork");
  if (pid == 0) {
    ::close(report[0]);
    ::close(master_);
    for (int fd : {hold[1], helpers[0]})
      if (fd >= 0) ::close(fd);
    if (::login_tty(slave_) < 0) ::_exit(126);
    // After login_tty, because the helpers need the new session and its controlling terminal.
    if (options.job != Job::kSessionLeader) make_job(options.job, hold[0], helpers[1]);
    for (int fd : {hold[0], helpers[1]})
      if (fd >= 0) ::close(fd);
    // Only the report pipe survives above the standard streams: if it is 7, this closes 3 to 6 and
    // the next call 8 and up. If it is 3, there is nothing below it to close.
    if (report[1] > 3) ::close_range(3, report[1] - 1, 0);
    ::close_range(report[1] + 1, ~0U, 0);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    // Ignored signals stay ignored across exec, so whatever the test's own process ignores would
    // otherwise reach the program. The call merely fails for SIGKILL and SIGSTOP.
    for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &dfl, nullptr);
    // After the reset, which would undo it.
    for (int sig : ignored) ::signal(sig, SIG_IGN);
    ::sigprocmask(SIG_SETMASK, &blocked, nullptr);
    rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);  // a test's SIGQUIT leaves no core file
    // Groups first and the user last, since after setuid the process no longer has the right to
    // change its groups. The uid serves as the group id as well.
    if (as_user && (::setgroups(0, nullptr) < 0 || ::setgid(uid) < 0 || ::setuid(uid) < 0))
      ::_exit(126);
    // The folder is entered with the new user's rights. execve returns only when it fails, so the
    // lines below run only after a failed chdir or exec.
    if (cwd == nullptr || ::chdir(cwd) == 0) ::execve(argv[0], argv.data(), envp.data());
    int err = errno;
    ssize_t unused = ::write(report[1], &err, sizeof err);
    (void)unused;
    ::_exit(127);
  }
  ::close(report[1]);
  // The parent has to drop its own copy of the helpers' write end, or the read below would never
  // see the end if the child died before sending the ids.
  for (int fd : {hold[0], helpers[1]})
    if (fd >= 0) ::close(fd);
  job_hold_ = hold[1];
  if (helpers[0] >= 0) {
    ssize_t got_pids;
    while ((got_pids = ::read(helpers[0], helpers_, sizeof helpers_)) < 0 && errno == EINTR) {
    }
    // Without both ids neither is used: foreground() then returns false and the destructor waits
    // for no helper.
    if (got_pids != ssize_t(sizeof helpers_)) helpers_[0] = helpers_[1] = -1;
    ::close(helpers[0]);
  }
  pid_ = pid;
  started_at_ = Clock::now();
  int err = 0;
  ssize_t got;
  // Blocks until the exec has happened or failed, so start() returns with the new program already
  // loaded.
  while ((got = ::read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (got > 0) {
    int st = 0;
    rusage usage{};
    ::wait4(pid_, &st, 0, &usage);
    // Marks the session as ended, so the destructor does not signal or wait for a process already
    // reaped.
    record_status(st, usage);
    throw std::runtime_error("cannot run " + options.argv[0] + ": " + std::strerror(err));
  }
  // -1 on old kernels: the end of the program is then polled for.
  pidfd_ = int(::syscall(SYS_pidfd_open, pid_, 0));
}

// One round of poll, returning true when output was read, input was offered or the program was
// reaped. It may return well before the deadline, so callers loop and check their own condition.
bool VtermSession::step(Clock::time_point deadline) {
  pollfd fds[2];
  int n = 0, master_at = -1, pid_at = -1;
  if (master_ >= 0) {
    master_at = n;
    // POLLOUT is asked for only with bytes queued; a terminal is nearly always writable, and poll
    // would return at once each time.
    fds[n++] = {master_, short(POLLIN | (to_program_.empty() ? 0 : POLLOUT)), 0};
  }
  if (running() && pidfd_ >= 0) {
    pid_at = n;
    // A pidfd becomes readable when its process ends.
    fds[n++] = {pidfd_, POLLIN, 0};
  }
  int timeout = ms_until(deadline);
  if (running() && pidfd_ < 0) timeout = std::min(timeout, kExitPollMs);
  int ready = ::poll(fds, nfds_t(n), timeout);
  if (ready < 0) {
    if (errno == EINTR) return false;
    throw sys_error("poll");
  }
  bool progressed = false;
  if (master_at >= 0 && (fds[master_at].revents & (POLLIN | POLLHUP | POLLERR)))
    progressed |= drain();
  // master_ is checked again because drain() may just have closed it.
  if (master_at >= 0 && master_ >= 0 && (fds[master_at].revents & POLLOUT)) {
    flush_input();
    progressed = true;
  }
  // Without a pidfd there is no event to go by, so each round tries a wait that does not block.
  if (running() && (pid_at < 0 || fds[pid_at].revents != 0)) progressed |= reap();
  return progressed;
}

bool VtermSession::drain() {
  bool got_any = false;
  char buf[4096];
  // Goes on until the terminal's buffer is empty, with no regard to any deadline, so each piece
  // passed on is at most 4096 bytes.
  while (master_ >= 0) {
    ssize_t got = ::read(master_, buf, sizeof buf);
    if (got > 0) {
      feed(buf, size_t(got));
      got_any = true;
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) break;
    // EIO or end of file: nobody holds the terminal any more; stop watching it.
    ::close(master_);
    master_ = -1;
  }
  return got_any;
}

void VtermSession::feed(const char* data, size_t len) {
  // The offset is the log's length before the append, which keeps chunks_ sorted and starting at
  // 0, as arrival() needs. Reads of 100 and then 20 bytes get the offsets 0 and 100.
  Chunk chunk{log_.size(), Clock::now()};
  chunks_.push_back(chunk);
  log_.append(data, len);
  screen_->feed(std::string_view(data, len), chunk.offset, chunk.at);
  flush_input();  // answers to queries go back at once
}

void VtermSession::flush_input() {
  while (!to_program_.empty() && master_ >= 0) {
    ssize_t put = ::write(master_, to_program_.data(), to_program_.size());
    if (put > 0) {
      // A short write keeps the rest at the front of the queue, in order.
      to_program_.erase(0, size_t(put));
    } else if (put < 0 && errno == EINTR) {
      continue;
    } else if (put < 0 && errno == EAGAIN) {
      // The rest stays queued, and step() asks for POLLOUT until it has gone.
      return;
    } else {
      // On any other failure the queue is dropped, or the loop and step() would try it for ever.
      to_program_.clear();
    }
  }
}

bool VtermSession::reap() {
  int st = 0;
  rusage usage{};
  pid_t got = ::wait4(pid_, &st, WNOHANG, &usage);
  // 0 means that the program still runs.
  if (got != pid_) return false;
  record_status(st, usage);
  drain();  // the terminal stays open on our side, so nothing written is lost
  return true;
}

void VtermSession::record_status(int status, const rusage& usage) {
  status_ = status;
  stopped_ = false;
  // Kept because the /proc entry that cpu_time() reads is gone once the program is reaped.
  cpu_at_exit_ = cpu_of(usage);
  if (pidfd_ >= 0) {
    ::close(pidfd_);
    pidfd_ = -1;
  }
}

bool VtermSession::wait_stopped(int timeout_ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (running() && !stopped_) {
    int st = 0;
    rusage usage{};
    // WUNTRACED reports a stop as well as the end, and each stop only once, so it is remembered in
    // stopped_. reap() waits without that flag and cannot swallow a stop.
    pid_t got = ::wait4(pid_, &st, WNOHANG | WUNTRACED, &usage);
    if (got == pid_ && WIFSTOPPED(st)) {
      stopped_ = true;
      stop_signal_ = WSTOPSIG(st);
    } else if (got == pid_) {
      // This wait may also collect the end of the program, which reap() could then no longer find,
      // so the same bookkeeping is done here.
      record_status(st, usage);
      drain();
    } else if (Clock::now() >= deadline) {
      break;
    } else {
      // No notice comes for a stop: look again soon.
      step(std::min(deadline, Clock::now() + std::chrono::milliseconds(kExitPollMs)));
    }
  }
  return stopped_;
}

std::optional<std::chrono::nanoseconds> VtermSession::cpu_time() const {
  // Once reaped, the program's final figure comes from wait4.
  if (status_) return cpu_at_exit_;
  if (pid_ <= 0) return std::nullopt;
  std::string dir = "/proc/" + std::to_string(pid_);
  // Nanoseconds on the CPU, where the kernel keeps scheduler statistics.
  if (FILE* f = std::fopen((dir + "/schedstat").c_str(), "r")) {
    unsigned long long ns = 0;
    int got = std::fscanf(f, "%llu", &ns);
    std::fclose(f);
    if (got == 1) return std::chrono::nanoseconds(ns);
  }
  // Otherwise utime and stime, fields 14 and 15, in clock ticks.
  FILE* f = std::fopen((dir + "/stat").c_str(), "r");
  if (f == nullptr) return std::nullopt;
  char buf[1024];
  size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[n] = '\0';
  const char* after_name = std::strrchr(buf, ')');  // the name may hold blanks
  // The name closes field 2, so the eleven fields skipped are 3 to 13.
  unsigned long long utime = 0, stime = 0;
  if (after_name == nullptr ||
      std::sscanf(after_name + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime,
                  &stime) != 2)
    return std::nullopt;
  long hz = ::sysconf(_SC_CLK_TCK);
  // Multiplied before dividing, to keep fractions of a second: 5 + 2 ticks at 100 a second are
  // 70000000 ns.
  return std::chrono::nanoseconds((utime + stime) * 1000000000ULL / (unsigned long long)hz);
}

void VtermSession::pump(int ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  // Steps at least once, so pump(0) still picks up output that is already waiting.
  do {
    step(deadline);
  } while (running() && Clock::now() < deadline);
  if (!running()) drain();
}

bool VtermSession::wait_until(const std::function<bool()>& pred, int timeout_ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  // For a program that has already ended, pred gets to see its last output.
  if (!running()) drain();
  // pred is tried before the clock, so a condition that already holds succeeds even with a timeout
  // of 0.
  while (!pred()) {
    // An ended program changes nothing more.
    if (!running() || Clock::now() >= deadline) return false;
    step(deadline);
  }
  return true;
}

bool VtermSession::wait_for_text(const std::string& needle, int timeout_ms) {
  return wait_until([&] { return screen_contains(needle); }, timeout_ms);
}

bool VtermSession::settle(int quiet_ms, int timeout_ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // Quiet means a whole pump without new bytes. Output 20 ms into a 150 ms pump costs another
    // full one, so the answer then comes at 300 ms. The timeout is checked only between pumps and
    // can be overrun by one.
    size_t before = log_.size();
    pump(quiet_ms);
    if (log_.size() == before || !running()) return true;
    if (Clock::now() >= deadline) return false;
  }
}

bool VtermSession::wait_for_log(const std::string& needle, int timeout_ms) {
  return wait_until([&] { return log_.find(needle) != std::string::npos; }, timeout_ms);
}

std::optional<int> VtermSession::wait_exit(int timeout_ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (running() && Clock::now() < deadline) step(deadline);
  // The raw wait status, to be taken apart with WIFEXITED and the like: exit code 1 is 256 here.
  // Empty when the time ran out first.
  return status_;
}

void VtermSession::send(const std::string& bytes) {
  if (master_ < 0) throw std::logic_error("the terminal is closed");
  to_program_ += bytes;
  flush_input();
  // step() also reads output meanwhile, so a program blocked on writing can go on and get to its
  // input. Returning means that the terminal took the bytes, not that the program has read them.
  auto deadline = Clock::now() + std::chrono::milliseconds(kDefaultTimeoutMs);
  while (!to_program_.empty() && master_ >= 0 && Clock::now() < deadline) step(deadline);
  if (!to_program_.empty()) throw std::runtime_error("the program does not read its input");
}

void VtermSession::scribble(const std::string& bytes) {
  screen_->scribble(bytes);
}

void VtermSession::send_unread(const std::string& bytes) {
  if (master_ < 0) throw std::logic_error("the terminal is closed");
  size_t done = 0;
  while (done < bytes.size()) {
    // Written straight to the master, past to_program_, because waiting in step() would read
    // output.
    ssize_t put = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (put > 0) {
      done += size_t(put);
    } else if (put < 0 && errno == EINTR) {
      continue;
    } else {
      throw std::runtime_error("the terminal's input buffer is full");
    }
  }
}

size_t VtermSession::unread_output() const {
  int n = 0;
  if (master_ < 0 || ::ioctl(master_, FIONREAD, &n) < 0) return 0;
  return size_t(n);
}

void VtermSession::stall(int ms) {
  // Sleeps without watching any descriptor; the loop covers a poll cut short by a signal.
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < deadline) ::poll(nullptr, 0, ms_until(deadline));
}

void VtermSession::resize(int cols, int rows) {
  // The emulator first, so output drawn for the new size lands on it.
  screen_->resize(rows, cols);
  winsize size{};
  size.ws_col = (unsigned short)cols;
  size.ws_row = (unsigned short)rows;
  // When the size changes, the kernel sends SIGWINCH to the terminal's foreground group, so a
  // program in the background is not told.
  if (::ioctl(master_ >= 0 ? master_ : slave_, TIOCSWINSZ, &size) < 0)
    throw sys_error("TIOCSWINSZ");
}

void VtermSession::signal(int sig) {
  // After the program is reaped its process id may belong to another process.
  if (!running()) throw std::logic_error("the program has ended");
  if (::kill(pid_, sig) < 0) throw sys_error("kill");
  // Otherwise the next wait_stopped() would return at once for the old stop.
  if (sig == SIGCONT) stopped_ = false;
}

bool VtermSession::foreground(int timeout_ms) {
  // Also guards the kill below: an id of -1 would signal every process the test may reach.
  if (helpers_[0] <= 0 || !running()) return false;
  ::kill(helpers_[0], SIGUSR1);
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  // The keeper acts on the signal in its own time, so the terminal is asked until the change
  // shows.
  while (::tcgetpgrp(master_) != pid_) {
    if (Clock::now() > deadline) return false;
    pump(10);
  }
  ::kill(-pid_, SIGCONT);  // the whole job goes on, as after `fg`
  stopped_ = false;
  return true;
}

std::optional<long> VtermSession::wakeups() const {
  if (!running()) return std::nullopt;
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  long total = 0;
  int found = 0;
  while (std::getline(status, line)) {
    for (const char* key : {"voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:"}) {
      // A match only at the start of the line, so the nonvoluntary line is not counted under the
      // shorter key as well.
      if (line.rfind(key, 0) == 0) {
        total += std::atol(line.c_str() + std::strlen(key));
        found++;
      }
    }
  }
  // Half a sum would mislead, so both lines have to be there, as they are not if the status file
  // could not be read.
  if (found != 2) return std::nullopt;
  return total;
}

void VtermSession::close_master() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
  // What is still queued can no longer be delivered.
  to_program_.clear();
}

Clock::time_point VtermSession::arrival(size_t offset) const {
  if (offset >= log_.size()) throw std::out_of_range("offset past the log");
  // Finds the first piece that starts after the offset; the one before it holds the byte. With
  // pieces at 0, 100 and 120, offset 105 finds 120 and steps back to 100. The first piece starts
  // at 0, so there is always one before.
  auto after = std::upper_bound(chunks_.begin(), chunks_.end(), offset,
                                [](size_t off, const Chunk& c) { return off < c.offset; });
  return std::prev(after)->at;
}

std::optional<termios> VtermSession::termios_now() const {
  termios t{};
  for (int fd : {slave_, master_})
    if (fd >= 0 && ::tcgetattr(fd, &t) == 0) return t;
  return std::nullopt;
}

std::optional<int> VtermSession::fd_flags_now() const {
  // Only the slave will do: the master is another open file, with flags of its own.
  int flags = slave_ >= 0 ? ::fcntl(slave_, F_GETFL) : -1;
  if (flags < 0) return std::nullopt;
  return flags;
}

std::string not_restored(const VtermSession& s) {
  std::string out;
  // The emulator knows only the output read so far, so pump to the program's end before asking.
  if (s.altscreen()) out += "still on the alternate screen\n";
  if (s.mouse_mode() != VTERM_PROP_MOUSE_NONE)
    out += "mouse reporting left on (mode " + std::to_string(s.mouse_mode()) + ")\n";
  if (!s.cursor_visible()) out += "cursor left hidden\n";
  std::optional<termios> now = s.termios_now();
  if (!now) {
    out += "terminal modes unreadable\n";
  } else {
    out += termios_diff(s.termios_before(), *now);
  }
  std::optional<int> flags = s.fd_flags_now();
  // An empty value differs from any number, so flags that cannot be read count as a change too.
  if (flags != s.fd_flags_before()) {
    char text[80];
    std::snprintf(text, sizeof text, "open-file flags 0%o -> 0%o\n", unsigned(s.fd_flags_before()),
                  unsigned(flags.value_or(-1)));
    out += text;
  }
  return out;
}

namespace {

struct FlagName {
  tcflag_t bit;
  const char* name;
};

// These tables only put names to bits. diff_flags() compares the whole field and prints both
// values, so a change in an unlisted bit still shows in the octal numbers.
const FlagName kIflags[] = {{BRKINT, "BRKINT"}, {ICRNL, "ICRNL"}, {INLCR, "INLCR"},
                            {IGNCR, "IGNCR"},   {IXON, "IXON"},   {IXOFF, "IXOFF"},
                            {ISTRIP, "ISTRIP"}, {INPCK, "INPCK"}, {IMAXBEL, "IMAXBEL"},
                            {IUTF8, "IUTF8"}};
const FlagName kOflags[] = {{OPOST, "OPOST"}, {ONLCR, "ONLCR"}, {OCRNL, "OCRNL"}};
const FlagName kCflags[] = {
    {CSIZE, "CSIZE"}, {CREAD, "CREAD"}, {PARENB, "PARENB"}, {HUPCL, "HUPCL"}, {CLOCAL, "CLOCAL"}};
const FlagName kLflags[] = {{ISIG, "ISIG"},       {ICANON, "ICANON"}, {ECHO, "ECHO"},
                            {ECHOE, "ECHOE"},     {ECHOK, "ECHOK"},   {ECHONL, "ECHONL"},
                            {ECHOCTL, "ECHOCTL"}, {ECHOKE, "ECHOKE"}, {IEXTEN, "IEXTEN"},
                            {NOFLSH, "NOFLSH"},   {TOSTOP, "TOSTOP"}};

struct CcName {
  int index;
  const char* name;
};
const CcName kControlChars[] = {
    {VINTR, "VINTR"},   {VQUIT, "VQUIT"},       {VERASE, "VERASE"},     {VKILL, "VKILL"},
    {VEOF, "VEOF"},     {VEOL, "VEOL"},         {VEOL2, "VEOL2"},       {VSTART, "VSTART"},
    {VSTOP, "VSTOP"},   {VSUSP, "VSUSP"},       {VREPRINT, "VREPRINT"}, {VWERASE, "VWERASE"},
    {VLNEXT, "VLNEXT"}, {VDISCARD, "VDISCARD"}, {VMIN, "VMIN"},         {VTIME, "VTIME"}};

template <size_t N>
void diff_flags(std::string& out, const char* field, tcflag_t a, tcflag_t b,
                const FlagName (&names)[N]) {
  // Equal fields add nothing, which keeps the result empty when all agree. With ICANON and ECHO
  // turned off, the line ends in " -ICANON -ECHO", in table order.
  if (a == b) return;
  char hex[64];
  std::snprintf(hex, sizeof hex, "%s 0%o -> 0%o:", field, unsigned(a), unsigned(b));
  out += hex;
  for (const auto& f : names)
    if ((a & f.bit) != (b & f.bit)) out += std::string(" ") + ((b & f.bit) ? "+" : "-") + f.name;
  out += "\n";
}

}  // namespace

std::string termios_diff(const termios& before, const termios& after) {
  std::string out;
  diff_flags(out, "c_iflag", before.c_iflag, after.c_iflag, kIflags);
  diff_flags(out, "c_oflag", before.c_oflag, after.c_oflag, kOflags);
  diff_flags(out, "c_cflag", before.c_cflag, after.c_cflag, kCflags);
  diff_flags(out, "c_lflag", before.c_lflag, after.c_lflag, kLflags);
  // Values are printed in decimal: an erase key changed from 0x7F to 0x08 reads "VERASE 127 -> 8".
  for (const auto& cc : kControlChars)
    if (before.c_cc[cc.index] != after.c_cc[cc.index])
      out += std::string(cc.name) + " " + std::to_string(before.c_cc[cc.index]) + " -> " +
             std::to_string(after.c_cc[cc.index]) + "\n";
  return out;
}

}  // namespace testkit
