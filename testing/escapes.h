// SPDX-License-Identifier: GPL-2.0-or-later
// One reader of the escape sequences in a terminal's output, fed in pieces
// as they come: text, control bytes, CSI, two-byte escapes and the string
// sequences (OSC, DCS, SOS, PM, APC), each handed on whole. The emulator,
// the checks of the screen writer's output and strip_escapes all read with it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace testkit {

struct EscapeToken {
  enum class Kind {
    kText,     // a run of bytes from 0x20 (0x80 and up included), DEL excepted
    kControl,  // one C0 control byte or DEL, in the ground state or inside a sequence
    kCsi,      // ESC [ parameters intermediates final
    kEscape,   // ESC intermediates final: ESC ( B, ESC 7, ESC M, ESC c ...
    kString,   // ESC ] / P / X / ^ / _ up to BEL or ST, the terminator included
  };
  Kind kind = Kind::kText;
  std::string_view bytes = {};          // the whole token as it came
  std::string_view params = {};         // CSI: the bytes 0x30-0x3F
  std::string_view intermediates = {};  // CSI and escapes: the bytes 0x20-0x2F
  char final = 0;                       // CSI and escapes; for a string its introducer
  // A byte that fits no place in the sequence (a parameter after an
  // intermediate, a byte from 0x80): terminals drop such a sequence.
  bool malformed = false;
  // A C0 control came inside the sequence (handed on before it, as a
  // terminal acts on it at once).
  bool interrupted = false;
  size_t end = 0;  // where in the bytes of this feed() the token's last byte lies, plus one
};

class EscapeTokenizer {
 public:
  // Hands every token that `data` completes to on_token(const EscapeToken&);
  // a sequence not yet ended waits for the next call.
  template <typename OnToken>
  void feed(std::string_view data, OnToken&& on_token);
  // A sequence has begun and not ended.
  bool pending() const { return state_ != State::kGround; }
  void reset();

 private:
  enum class State { kGround, kEscape, kCsi, kString, kStringEscape };
  State state_ = State::kGround;
  std::string held_;  // the sequence so far
  size_t params_end_ = 0, intermediates_at_ = 0;
  bool malformed_ = false, interrupted_ = false;
};

// The bytes with escape sequences (CSI, OSC and the other strings, charset
// and other two-byte forms) taken out: what plain output shows of them.
std::string strip_escapes(std::string_view bytes);

template <typename OnToken>
void EscapeTokenizer::feed(std::string_view data, OnToken&& on_token) {
  using Kind = EscapeToken::Kind;
  size_t i = 0;
  auto control = [&](char c) {
    EscapeToken t{Kind::kControl, std::string_view(&data[i], 1), {}, {}, c};
    t.end = i + 1;
    on_token(t);
  };
  auto begin_escape = [&] {
    state_ = State::kEscape;
    held_.assign(1, '\x1b');
    intermediates_at_ = 1;
    malformed_ = interrupted_ = false;
  };
  auto finish = [&](Kind kind, char final, std::string_view params, size_t intermediates_at) {
    state_ = State::kGround;
    std::string_view all = held_;
    EscapeToken t{kind,        all,
                  params,      all.substr(intermediates_at, all.size() - 1 - intermediates_at),
                  final,       malformed_,
                  interrupted_};
    if (kind == Kind::kString) t.intermediates = {};
    t.end = i + 1;
    on_token(t);
  };
  // ESC in the middle of a sequence cuts it off: handed on as malformed.
  auto abandon = [&](Kind kind) {
    std::string_view all = held_;
    EscapeToken t{kind, all};
    if (kind == Kind::kCsi) t.params = all.substr(2, params_end_ - 2);
    t.malformed = true;
    t.interrupted = interrupted_;
    t.end = i;
    on_token(t);
  };
  while (i < data.size()) {
    unsigned char c = (unsigned char)data[i];
    switch (state_) {
      case State::kGround: {
        if (c == 0x1B) {
          begin_escape();
          ++i;
          continue;
        }
        if (c < 0x20 || c == 0x7F) {
          control(char(c));
          ++i;
          continue;
        }
        size_t end = i + 1;
        while (end < data.size() && (unsigned char)data[end] >= 0x20 && data[end] != 0x7F &&
               data[end] != 0x1B)
          ++end;
        EscapeToken t{Kind::kText, data.substr(i, end - i)};
        t.end = end;
        on_token(t);
        i = end;
        continue;
      }
      case State::kEscape:
        if (c == 0x1B) {
          abandon(Kind::kEscape);
          begin_escape();
        } else if (c < 0x20 || c == 0x7F) {
          interrupted_ = true;
          control(char(c));
        } else if (c >= 0x80) {
          held_ += char(c);
          malformed_ = true;
          finish(Kind::kEscape, char(c), {}, 1);
        } else if (c < 0x30) {
          held_ += char(c);  // an intermediate: the final byte follows
        } else if (held_.size() == 1 && c == '[') {
          held_ += char(c);
          state_ = State::kCsi;
          params_end_ = 2;
        } else if (held_.size() == 1 &&
                   (c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_')) {
          held_ += char(c);
          state_ = State::kString;
        } else {
          held_ += char(c);
          finish(Kind::kEscape, char(c), {}, 1);
        }
        ++i;
        continue;
      case State::kCsi:
        if (c == 0x1B) {
          abandon(Kind::kCsi);
          begin_escape();
        } else if (c < 0x20 || c == 0x7F) {
          interrupted_ = true;
          control(char(c));
        } else if (c < 0x40) {
          bool parameter = c >= 0x30;
          if (parameter && params_end_ != held_.size()) malformed_ = true;
          held_ += char(c);
          if (parameter && !malformed_) params_end_ = held_.size();
        } else if (c >= 0x80) {
          held_ += char(c);
          malformed_ = true;
        } else {
          held_ += char(c);
          std::string_view all = held_;
          finish(Kind::kCsi, char(c), all.substr(2, params_end_ - 2), params_end_);
        }
        ++i;
        continue;
      case State::kString:
        held_ += char(c);
        if (c == 0x07) finish(Kind::kString, held_[1], {}, held_.size() - 1);
        if (c == 0x1B) state_ = State::kStringEscape;
        ++i;
        continue;
      case State::kStringEscape:
        if (c == '\\') {
          held_ += char(c);
          finish(Kind::kString, held_[1], {}, held_.size() - 1);
          ++i;
        } else {
          // ST missing: the string ends, and its ESC begins a new sequence.
          held_.pop_back();
          --i;  // it ended with the byte before the ESC
          finish(Kind::kString, held_[1], {}, held_.size() - 1);
          ++i;
          begin_escape();
        }
        continue;
    }
  }
}

}  // namespace testkit
