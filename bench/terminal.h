// A program in an 80 x 25 pseudo-terminal, watched through libvterm on the
// master side: what it wrote, when each piece came, and the screen the
// emulator makes of it. A UTF-8 character split between two reads is held
// back until it is whole, since libvterm (0.1) would show each half as a
// replacement character and shift the rest of the row.
#pragma once

#include <sys/types.h>
#include <vterm.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

struct StartOptions {
  std::vector<std::string> argv;  // argv[0] is the path run
  // Over the inherited environment and the defaults TERM=xterm-256color,
  // LANG=LC_ALL=C.UTF-8, COLUMNS and LINES unset; nullopt removes a variable.
  std::map<std::string, std::optional<std::string>> env;
  std::string cwd;
  int cols = 80, rows = 25;
};

struct Chunk {
  size_t offset;  // in log()
  Clock::time_point at;
};

class Terminal {
 public:
  Terminal() = default;
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  void start(const StartOptions& options);  // throws std::runtime_error

  // Reads the program's output for ms milliseconds.
  void pump(int ms);
  // Reads until pred holds (true) or timeout_ms passes (false).
  bool wait_until(const std::function<bool()>& pred, int timeout_ms);
  void send(const std::string& bytes);

  // The screen, rows and columns from 1.
  std::string cell_text(int col, int row) const;  // " " for a blank cell
  int cell_fg_ansi(int col, int row) const;       // the ANSI colour 0-15 it shows as, or -1
  std::string row_text(int row) const;            // trailing blanks removed
  std::string screen_text() const;

  const std::string& log() const { return log_; }
  const std::vector<Chunk>& chunks() const { return chunks_; }
  Clock::time_point arrival(size_t offset) const;
  Clock::time_point started_at() const { return started_at_; }
  pid_t pid() const { return pid_; }
  bool running();

 private:
  static void on_output(const char* s, size_t len, void* user);
  bool step(Clock::time_point deadline);
  void drain();
  void feed(const char* data, size_t len);
  void flush_input();
  VTermScreenCell raw_cell(int col, int row) const;

  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  Clock::time_point started_at_;
  std::string log_, held_, to_program_;
  std::vector<Chunk> chunks_;
};

}  // namespace bench
