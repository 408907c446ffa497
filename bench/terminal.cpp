/*
 * Runs a program on a pseudo-terminal and feeds what it writes to a libvterm screen. start comes
 * first and works once; after that pump, wait_until and send drive everything through step, which
 * polls the master. Output goes from drain to feed, which logs it with its time and passes it to
 * the emulator. The emulator's replies and the bytes given to send share one queue, to_program_,
 * emptied by flush_input. A master_ of -1 means there is no terminal to talk to, and the waiting
 * loops stop on it.
 */
#include "bench/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <stdexcept>

#include "platform/glyphs.h"

extern char** environ;

namespace bench {
namespace {

std::runtime_error sys_error(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

// The modes of a freshly opened xterm in a UTF-8 locale.
termios cooked_modes() {
  termios t{};
  t.c_iflag = BRKINT | ICRNL | IXON | IMAXBEL | IUTF8;
  t.c_oflag = OPOST | ONLCR;
  t.c_cflag = CS8 | CREAD;
  t.c_lflag = ISIG | ICANON | IEXTEN | ECHO | ECHOE | ECHOK | ECHOCTL | ECHOKE;
  const std::pair<int, cc_t> chars[] = {{VINTR, 0x03},   {VQUIT, 0x1C},  {VERASE, 0x7F},
                                        {VKILL, 0x15},   {VEOF, 0x04},   {VSTART, 0x11},
                                        {VSTOP, 0x13},   {VSUSP, 0x1A},  {VREPRINT, 0x12},
                                        {VWERASE, 0x17}, {VLNEXT, 0x16}, {VMIN, 1}};
  for (const auto& [index, value] : chars) t.c_cc[index] = value;
  cfsetispeed(&t, B38400);
  cfsetospeed(&t, B38400);
  return t;
}

std::vector<std::string> environment(const StartOptions& options) {
  // An empty optional marks a variable to leave out. Later assignments win, so options.env can
  // replace or remove even the TERM and locale values set here.
  std::map<std::string, std::optional<std::string>> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const char* eq = std::strchr(*e, '=');
    if (eq != nullptr) env[std::string(*e, size_t(eq - *e))] = std::string(eq + 1);
  }
  env["TERM"] = "xterm-256color";
  env["LANG"] = env["LC_ALL"] = "C.UTF-8";
  // Programs that honour these would believe them over the pseudo-terminal's own size.
  env["COLUMNS"] = env["LINES"] = std::nullopt;
  for (const auto& [name, value] : options.env) env[name] = value;
  std::vector<std::string> out;
  for (const auto& [name, value] : env)
    if (value) out.push_back(name + "=" + *value);
  return out;
}

// How many bytes at the end of `data` begin a UTF-8 character not yet whole.
size_t unfinished_utf8(const char* data, size_t len) {
  for (size_t back = 1; back <= 3 && back <= len; ++back) {
    unsigned char c = (unsigned char)data[len - back];
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    // With E2 82 at the end, the second step back finds E2, which needs 3 bytes and has 2, so 2
    // are held. With E2 82 AC it needs 3, has 3, and nothing is held.
    size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return need > back ? back : 0;
  }
  return 0;
}

int ms_until(Clock::time_point deadline) {
  // Rounded up, so 0.4 ms left waits 1 ms; rounding down would make the callers' loops spin on a
  // zero timeout. A passed deadline gives 0, since a negative timeout makes poll wait forever.
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return std::max<int>(0, int(left.count()));
}

}  // namespace

Terminal::~Terminal() {
  // Once the child has been reaped its pid may belong to another process, so no signal is sent
  // then.
  if (pid_ > 0 && !exited_) {
    ::kill(-pid_, SIGKILL);  // its whole session's process group
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  if (master_ >= 0) ::close(master_);
  if (vt_ != nullptr) vterm_free(vt_);
}

void Terminal::start(const StartOptions& options) {
  if (vt_ != nullptr) throw std::logic_error("a terminal runs one program");
  vt_ = vterm_new(options.rows, options.cols);
  vterm_set_utf8(vt_, 1);
  // The emulator keeps this object's address for its replies, so the object must not move while
  // vt_ lives.
  vterm_output_set_callback(vt_, &Terminal::on_output, this);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);

  termios modes = cooked_modes();
  winsize size{};
  size.ws_col = (unsigned short)options.cols;
  size.ws_row = (unsigned short)options.rows;
  int slave = -1;
  if (::openpty(&master_, &slave, nullptr, &modes, &size) < 0) throw sys_error("openpty");
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);

  // Built before fork: the child only makes system calls.
  std::vector<std::string> env = environment(options), args = options.argv;
  // These point into the strings of env and args, which must stay unchanged until execve. Both
  // arrays end in a null pointer, as execve requires.
  std::vector<char*> envp, argv;
  for (auto& s : env) envp.push_back(s.data());
  for (auto& s : args) argv.push_back(s.data());
  envp.push_back(nullptr);
  argv.push_back(nullptr);
  const char* cwd = options.cwd.empty() ? nullptr : options.cwd.c_str();

  pid_t pid = ::fork();
  if (pid < 0) throw sys_error("fork");
  if (pid == 0) {
    // Makes the child a session and group leader with the slave as its standard streams; the
    // destructor's kill of the group -pid_ relies on that.
    if (::login_tty(slave) < 0) ::_exit(126);
    ::close_range(3, ~0U, 0);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    // Ignored signals and the signal mask survive execve, so both are reset for the program. The
    // calls for SIGKILL and SIGSTOP fail, which changes nothing.
    for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // execve does not search PATH, and a relative argv[0] is resolved after the chdir, from the
    // new directory.
    if (cwd == nullptr || ::chdir(cwd) == 0) ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(slave);  // the program's end then shows as a hang-up on the master
  pid_ = pid;
  started_at_ = Clock::now();
}

bool Terminal::running() {
  if (pid_ <= 0 || exited_) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) exited_ = true;
  return !exited_;
}

bool Terminal::step(Clock::time_point deadline) {
  if (master_ < 0) return false;
  // Room for writing is asked about only when something is queued; otherwise a writable master
  // would end each poll at once and the waits would spin.
  pollfd fd{master_, short(POLLIN | (to_program_.empty() ? 0 : POLLOUT)), 0};
  int ready = ::poll(&fd, 1, ms_until(deadline));
  if (ready < 0) {
    // An interrupted poll counts as nothing having happened; the callers loop on their own
    // deadlines.
    if (errno == EINTR) return false;
    throw sys_error("poll");
  }
  if (fd.revents & (POLLIN | POLLHUP | POLLERR)) drain();
  if (fd.revents & POLLOUT) flush_input();
  return ready > 0;
}

void Terminal::drain() {
  char buf[16384];
  while (master_ >= 0) {
    ssize_t got = ::read(master_, buf, sizeof buf);
    if (got > 0) {
      feed(buf, size_t(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else if (got < 0 && errno == EAGAIN) {
      return;
    } else {  // EIO: nobody holds the terminal any more
      ::close(master_);
      master_ = -1;
      // Reaps the child if it has already ended, without waiting for it; if not, a later call to
      // running does.
      running();
    }
  }
}

void Terminal::feed(const char* data, size_t len) {
  // Taken before the append, so the offset is that of the piece's first byte, as arrival expects.
  chunks_.push_back({log_.size(), Clock::now()});
  log_.append(data, len);
  held_.append(data, len);
  // A character split between two reads waits in held_ for its remaining bytes, while log_ already
  // has them as they came.
  size_t keep = unfinished_utf8(held_.data(), held_.size());
  vterm_input_write(vt_, held_.data(), held_.size() - keep);
  held_.erase(0, held_.size() - keep);
  flush_input();  // answers to the program's queries go back at once
}

void Terminal::flush_input() {
  while (!to_program_.empty() && master_ >= 0) {
    ssize_t put = ::write(master_, to_program_.data(), to_program_.size());
    if (put > 0) {
      to_program_.erase(0, size_t(put));
    } else if (put < 0 && errno == EINTR) {
      continue;
    } else if (put < 0 && errno == EAGAIN) {
      // The rest stays queued, and step then polls for POLLOUT to send it.
      return;
    } else {
      to_program_.clear();
    }
  }
}

void Terminal::on_output(const char* s, size_t len, void* user) {
  static_cast<Terminal*>(user)->to_program_.append(s, len);
}

void Terminal::pump(int ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  // At least one step runs, so pump(0) still takes in what is already there.
  do {
    step(deadline);
  } while (master_ >= 0 && Clock::now() < deadline);
}

bool Terminal::wait_until(const std::function<bool()>& pred, int timeout_ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  // The condition is tested before the deadline and the hang-up, so output from the last step can
  // still satisfy it.
  while (!pred()) {
    if (master_ < 0 || Clock::now() >= deadline) return false;
    step(deadline);
  }
  return true;
}

void Terminal::send(const std::string& bytes) {
  if (master_ < 0) throw std::runtime_error("the program has left its terminal");
  // Queued behind any unsent replies, so the order holds. The steps below also read output, which
  // lets a program blocked on writing get back to its input.
  to_program_ += bytes;
  flush_input();
  auto deadline = Clock::now() + std::chrono::seconds(5);
  while (!to_program_.empty() && master_ >= 0 && Clock::now() < deadline) step(deadline);
  if (!to_program_.empty()) throw std::runtime_error("the program does not read its input");
}

VTermScreenCell Terminal::raw_cell(int col, int row) const {
  VTermScreenCell c{};
  // Columns and rows count from 1 here and from 0 in libvterm, whose position puts the row first.
  if (!vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &c))
    throw std::out_of_range("no cell (" + std::to_string(col) + "," + std::to_string(row) + ")");
  return c;
}

std::string Terminal::cell_text(int col, int row) const {
  VTermScreenCell c = raw_cell(col, row);
  if (c.chars[0] == 0) return " ";
  if (c.chars[0] == 0xFFFFFFFF) return "";  // the right half of a wide character
  std::string out;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i)
    utf8_append(out, char32_t(c.chars[i]));
  return out;
}

int Terminal::cell_fg_ansi(int col, int row) const {
  VTermColor fg = raw_cell(col, row).fg;
  if (VTERM_COLOR_IS_DEFAULT_FG(&fg)) return -1;
  // By what it looks like: 256-colour white (231) is ANSI 15 too.
  VTermState* state = vterm_obtain_state(vt_);
  vterm_state_convert_color_to_rgb(state, &fg);
  for (int i = 0; i < 16; ++i) {
    VTermColor entry;
    vterm_state_get_palette_color(state, i, &entry);
    vterm_state_convert_color_to_rgb(state, &entry);
    // The lowest matching index wins. A colour that equals none of the 16 gives -1, just as the
    // default foreground does.
    if (vterm_color_is_equal(&entry, &fg)) return i;
  }
  return -1;
}

std::string Terminal::row_text(int row) const {
  int rows = 0, cols = 0;
  vterm_get_size(vt_, &rows, &cols);
  std::string text;
  for (int col = 1; col <= cols; ++col) text += cell_text(col, row);
  // In a blank row nothing is found, and npos + 1 wraps to 0, so the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string Terminal::screen_text() const {
  int rows = 0, cols = 0;
  vterm_get_size(vt_, &rows, &cols);
  std::string text;
  for (int row = 1; row <= rows; ++row) text += row_text(row) + "\n";
  return text;
}

Clock::time_point Terminal::arrival(size_t offset) const {
  if (offset >= log_.size()) throw std::out_of_range("offset past the log");
  // With chunks starting at 0, 100 and 250, offset 120 finds the one at 250, and the one before it
  // holds the byte. The first chunk starts at 0, so there is one before.
  auto after = std::upper_bound(chunks_.begin(), chunks_.end(), offset,
                                [](size_t off, const Chunk& c) { return off < c.offset; });
  return std::prev(after)->at;
}

}  // namespace bench
