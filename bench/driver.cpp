// SPDX-License-Identifier: GPL-2.0-or-later
#include "bench/driver.h"

#include <stdexcept>

namespace bench {

// Sends keys to a program and times its answers, and learns from the program's own output which
// form of the cursor keys it wants. A measured step settles, sends, awaits its condition and
// settles again, all judged by the session's log and chunks. The mode tracker keeps its place and
// parse state between calls, so it must be given the same growing log each time.
void CursorKeyMode::follow(const std::string& log) {
  for (; read_ < log.size(); ++read_) {
    char c = log[read_];
    switch (state_) {
      case State::kGround:
        if (c == '\x1b') state_ = State::kEscape;
        break;
      case State::kEscape:
        state_ = State::kGround;
        if (c == '[') {
          state_ = State::kCsi;
          params_.clear();
        } else if (c == 'c') {
          application_ = false;  // RIS
        } else if (c == '\x1b') {
          state_ = State::kEscape;
        }
        break;
      case State::kCsi:
        // An ESC abandons the unfinished sequence and begins another.
        if (c == '\x1b') {
          state_ = State::kEscape;
        } else if (c >= 0x20 && c < 0x40) {
          params_ += c;
        } else if (c >= 0x40 && c < 0x7F) {
          on_csi(c);
          state_ = State::kGround;
        }
        break;
    }
  }
}

void CursorKeyMode::on_csi(char final) {
  if (final == 'p' && params_ == "!") {  // DECSTR
    application_ = false;
    return;
  }
  if ((final != 'h' && final != 'l') || params_.empty() || params_[0] != '?') return;
  size_t start = 1;
  while (start <= params_.size()) {
    size_t end = params_.find(';', start);
    if (end == std::string::npos) end = params_.size();
    // Each number is compared whole: "?1;25" is tried as "1", then "25", and only the first sets
    // the mode.
    if (params_.compare(start, end - start, "1") == 0) application_ = final == 'h';
    start = end + 1;
  }
}

bool Driver::application_cursor_keys() {
  cursor_keys_.follow(session_.log());
  return cursor_keys_.application();
}

std::string Driver::down_key() {
  return application_cursor_keys() ? "\x1bOB" : "\x1b[B";
}

std::string Driver::up_key() {
  return application_cursor_keys() ? "\x1bOA" : "\x1b[A";
}

void Driver::fail(const std::string& what) {
  throw std::runtime_error(what + "\n--- the screen ---\n" + session_.screen_text());
}

void Driver::settle() {
  for (;;) {
    const auto& chunks = session_.chunks();
    // Before any output, the quiet is counted from the program's start.
    Clock::time_point last = chunks.empty() ? session_.started_at() : chunks.back().at;
    auto left = last + quiet_gap_ - Clock::now();
    if (left <= Clock::duration::zero() || !session_.running()) return;
    size_t seen = chunks.size();
    // Rounded up, since a remainder under a millisecond would become a wait of 0 and spin.
    int ms = int(std::chrono::ceil<std::chrono::milliseconds>(left).count());
    session_.wait_until([&] { return session_.chunks().size() != seen; }, ms);
  }
}

void Driver::await(const std::function<bool()>& done, const std::string& what, int timeout_ms) {
  if (!session_.wait_until(done, timeout_ms)) fail(what + ": not seen in time");
  settle();
}

Response Driver::respond(const std::string& keys, const std::function<bool()>& done,
                         const std::string& what, int timeout_ms) {
  settle();  // nothing left over from before is counted
  size_t before = session_.log().size();
  Clock::time_point sent = Clock::now();
  session_.send(keys);
  await(done, what, timeout_ms);
  // A condition that already held passes without output, and the last chunk would then be an older
  // one.
  if (session_.log().size() == before) fail(what + ": no response");
  Response r;
  r.bytes = session_.log().size() - before;
  r.last_byte = session_.chunks().back().at;
  // Timed to the last chunk, so the quiet gap waited out afterwards is not counted.
  r.latency_ms = std::chrono::duration<double, std::milli>(r.last_byte - sent).count();
  return r;
}

std::string rtrim(std::string s) {
  // For an all-blank string npos + 1 is 0, so everything goes.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

std::string cells_text(const Terminal& s, int row, int first_col, int last_col) {
  std::string text;
  for (int col = first_col; col <= last_col; ++col) text += s.cell(col, row).ch;
  return rtrim(text);
}

}  // namespace bench
