// SPDX-License-Identifier: GPL-2.0-or-later
// Driving one program in its pseudo-terminal for measuring: keys in the
// form the program asked for, and responses timed to their last byte.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "bench/terminal.h"

namespace bench {

// Follows DECCKM (ESC [ ? 1 h / l) through the program's output, across
// chunk boundaries, as a terminal does.
class CursorKeyMode {
 public:
  // Reads the log from where the last call stopped.
  void follow(const std::string& log);
  bool application() const { return application_; }

 private:
  void on_csi(char final);
  enum class State { kGround, kEscape, kCsi } state_ = State::kGround;
  std::string params_;
  size_t read_ = 0;
  bool application_ = false;
};

struct Response {
  double latency_ms = 0;  // key written -> last byte of the response
  size_t bytes = 0;
  Clock::time_point last_byte;
};

class Driver {
 public:
  Driver(Terminal& session, std::chrono::milliseconds quiet_gap)
      : session_(session), quiet_gap_(quiet_gap) {}

  Terminal& session() { return session_; }

  // The cursor keys as the terminal would send them now.
  std::string down_key();
  std::string up_key();
  bool application_cursor_keys();
  static const char* page_down_key() { return "\x1b[6~"; }

  // Writes `keys`, waits until `done` holds (or throws, naming `what` and
  // showing the screen), then until the output has been quiet for the gap.
  Response respond(const std::string& keys, const std::function<bool()>& done,
                   const std::string& what, int timeout_ms = 5000);
  // Waits for `done`, then for the quiet gap; throws on a timeout.
  void await(const std::function<bool()>& done, const std::string& what, int timeout_ms = 5000);
  // Returns once no byte has come for the quiet gap.
  void settle();

 private:
  [[noreturn]] void fail(const std::string& what);

  Terminal& session_;
  std::chrono::milliseconds quiet_gap_;
  CursorKeyMode cursor_keys_;
};

// The text of cells first_col..last_col of a row, trailing blanks removed.
std::string cells_text(const Terminal& s, int row, int first_col, int last_col);
std::string rtrim(std::string s);

}  // namespace bench
