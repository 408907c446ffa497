// SPDX-License-Identifier: GPL-2.0-or-later
// The input decoder under the terminal device's own reading loop: bytes
// arrive in chunks at times the fuzzer picks; after each chunk the loop
// decodes while a call takes bytes, and once the Esc wait has passed it
// decodes with flush. Properties:
//  - every call takes 1 to len bytes, or 0 ("need more") only without flush,
//    and then reports no event;
//  - what a call decides without flush it decides the same with flush;
//  - after the final flush nothing is left;
//  - mouse reports name a known button and action (a wheel notch no
//    button), cells 1 to 10000;
//  - the keys and mouse reports are the same whether each stretch between
//    two flushes arrives at once, byte by byte or in the fuzzer's chunks.
// The second decodes every call twice, the last every stretch twice more,
// the second time afresh after each byte: those comparisons are the target
// fuzz_decoder_split (FUZZ_DECODER_SPLITS 1), and fuzz_decoder checks the
// others alone, on the same inputs, several times faster.
//
// Input layout: one byte picks the character set (bit 0: Latin-1) and a
// terminal's key strings (bits 1-2: none, xterm, Linux console, rxvt); one
// byte the number of chunks (0 to 16); per chunk a length byte and a gap byte
// (milliseconds, 0 to 50; from 25 the Esc wait has passed); then what the
// terminal sends. The bytes left after the chunks form one more chunk.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/check.h"
#include "fuzz/input_reader.h"
#include "platform/console/keys.h"
#include "platform/terminal/decoder/input_decoder.h"

#ifndef FUZZ_DECODER_SPLITS
#error "FUZZ_DECODER_SPLITS: 1 to compare the stretches whole and byte by byte too"
#endif

namespace {

// As the terminal device has them.
const int kEscapeWaitMs = 25;
const std::size_t kMaxPendingBytes = 4096;  // as the terminal device
const int kMaxMouseCell = 10000;

struct KeyString {
  const char* bytes;
  uint16_t code;
};

// Key strings terminfo gives (infocmp), those the device would install:
// longer than one byte, or DEL.
const KeyString kXtermKeys[] = {
    {"\x7f", KEY_BACKSPACE}, {"\x1b[Z", KEY_SHIFT_TAB}, {"\x1bOD", KEY_LEFT},  {"\x1bOB", KEY_DOWN},
    {"\x1bOC", KEY_RIGHT},   {"\x1bOA", KEY_UP},        {"\x1b[3~", KEY_DEL},  {"\x1bOF", KEY_END},
    {"\x1bOP", KEY_F1},      {"\x1b[21~", KEY_F10},     {"\x1b[23~", KEY_F11}, {"\x1bOH", KEY_HOME},
    {"\x1b[2~", KEY_INS},    {"\x1b[6~", KEY_PGDN},     {"\x1b[5~", KEY_PGUP},
};
const KeyString kLinuxKeys[] = {
    {"\x7f", KEY_BACKSPACE}, {"\x1b\t", KEY_SHIFT_TAB}, {"\x1b[D", KEY_LEFT},
    {"\x1b[B", KEY_DOWN},    {"\x1b[C", KEY_RIGHT},     {"\x1b[A", KEY_UP},
    {"\x1b[3~", KEY_DEL},    {"\x1b[4~", KEY_END},      {"\x1b[[A", KEY_F1},
    {"\x1b[[E", 0x3F00},     {"\x1b[21~", KEY_F10},     {"\x1b[1~", KEY_HOME},
    {"\x1b[2~", KEY_INS},    {"\x1b[6~", KEY_PGDN},     {"\x1b[5~", KEY_PGUP},
};
const KeyString kRxvtKeys[] = {
    {"\x7f", KEY_BACKSPACE}, {"\x1b[Z", KEY_SHIFT_TAB}, {"\x1b[8~", KEY_END},
    {"\x1b[11~", KEY_F1},    {"\x1b[12~", 0x3C00},      {"\x1b[23$", KEY_F11},
    {"\x1b[11^", KEY_F1},    {"\x1b[7~", KEY_HOME},     {"\x1b[2~", KEY_INS},
    {"\x1b[6~", KEY_PGDN},   {"\x1b[5~", KEY_PGUP},
};

// What the decoder is told, as terminal_info gives it to the device.
DecoderSettings settings;

template <std::size_t N>
void install(const KeyString (&keys)[N]) {
  for (const KeyString& k : keys) decoder_add_key_string(settings, k.bytes, k.code);
}

// The character set and the terminal's key strings; the key strings only
// when they change.
void set_up_decoder(uint8_t options) {
  settings.utf8 = (options & 1) == 0;
  static int installed = -1;  // the terminal whose strings are in
  if (int((options >> 1) % 4) == installed) return;
  installed = (options >> 1) % 4;
  settings.key_strings.clear();
  switch ((options >> 1) % 4) {
    case 1:
      install(kXtermKeys);
      break;
    case 2:
      install(kLinuxKeys);
      break;
    case 3:
      install(kRxvtKeys);
      break;
    default:
      break;  // none: the built-in forms alone
  }
}

void check_event(const InputEvent& ev) {
  FUZZ_CHECK(ev.kind == INPUT_NONE || ev.kind == INPUT_KEY || ev.kind == INPUT_MOUSE ||
             ev.kind == INPUT_MODE_REPORT || ev.kind == INPUT_DEVICE_ATTRIBUTES);
  if (ev.kind == INPUT_MODE_REPORT) {  // numbers as the terminal gave them, clamped
    FUZZ_CHECK(ev.mode >= 0 && ev.mode <= 1000000 && ev.setting >= 0 && ev.setting <= 1000000);
    return;
  }
  if (ev.kind != INPUT_MOUSE) return;
  FUZZ_CHECK(ev.action == MOUSE_PRESS || ev.action == MOUSE_RELEASE || ev.action == MOUSE_MOVE ||
             ev.action == MOUSE_WHEEL_UP || ev.action == MOUSE_WHEEL_DOWN);
  FUZZ_CHECK(ev.button == MOUSE_LEFT || ev.button == MOUSE_RIGHT || ev.button == MOUSE_MIDDLE ||
             ev.button == MOUSE_ALL);
  FUZZ_CHECK(ev.action != MOUSE_PRESS || ev.button != MOUSE_ALL);  // a press names its button
  bool wheel = ev.action == MOUSE_WHEEL_UP || ev.action == MOUSE_WHEEL_DOWN;
  FUZZ_CHECK(!wheel || ev.button == MOUSE_ALL);  // a notch, with no button
  FUZZ_CHECK(ev.col >= 1 && ev.col <= kMaxMouseCell);
  FUZZ_CHECK(ev.row >= 1 && ev.row <= kMaxMouseCell);
}

bool same_event(const InputEvent& a, const InputEvent& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == INPUT_KEY) return a.key == b.key;
  if (a.kind == INPUT_MODE_REPORT) return a.mode == b.mode && a.setting == b.setting;
  if (a.kind == INPUT_DEVICE_ATTRIBUTES) return true;  // it carries nothing but its coming
  return a.action == b.action && a.button == b.button && a.col == b.col && a.row == b.row;
}

bool same_events(const std::vector<InputEvent>& a, const std::vector<InputEvent>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); i++)
    if (!same_event(a[i], b[i])) return false;
  return true;
}

// The end of the Esc wait decides only what would wait for more: what is
// decided without it comes out the same with it.
void check_flush_agrees(const char* bytes, std::size_t len, std::size_t used,
                        const InputEvent& ev) {
  InputEvent flushed;
  std::size_t n =
      decode_input(settings, reinterpret_cast<const unsigned char*>(bytes), len, true, &flushed);
  FUZZ_CHECK(n == used);
  FUZZ_CHECK(flushed.kind == ev.kind && (ev.kind == INPUT_NONE || same_event(flushed, ev)));
}

// The terminal device's reading loop, keeping the keys and mouse reports.
class ReadingLoop {
 public:
  // A read from the terminal.
  void read(const uint8_t* bytes, std::size_t len) {
    pending_.append(reinterpret_cast<const char*>(bytes), len);
    decode(false);
    if (pending_.size() > kMaxPendingBytes) decode(true);
  }
  // The Esc wait ran out with bytes still undecided.
  void wait_passed() {
    if (!pending_.empty()) decode(true);
  }
  bool idle() const { return pending_.empty(); }
  const std::vector<InputEvent>& events() const { return events_; }

 private:
  void decode(bool flush) {
    std::size_t used = 0;
    while (used < pending_.size()) {
      InputEvent ev;
      std::size_t left = pending_.size() - used;
      std::size_t n =
          decode_input(settings, reinterpret_cast<const unsigned char*>(pending_.data()) + used,
                       left, flush, &ev);
      FUZZ_CHECK(n <= left);
      check_event(ev);
      if (n == 0) {
        FUZZ_CHECK(!flush);
        FUZZ_CHECK(ev.kind == INPUT_NONE);
        break;
      }
      if (FUZZ_DECODER_SPLITS && !flush) check_flush_agrees(pending_.data() + used, left, n, ev);
      used += n;
      if (ev.kind != INPUT_NONE) events_.push_back(ev);
    }
    pending_.erase(0, used);
    if (flush) FUZZ_CHECK(pending_.empty());
  }

  std::string pending_;
  std::vector<InputEvent> events_;
};

std::vector<InputEvent> one_shot(const uint8_t* bytes, std::size_t len) {
  ReadingLoop loop;
  loop.read(bytes, len);
  loop.wait_passed();
  FUZZ_CHECK(loop.idle());
  return loop.events();
}

std::vector<InputEvent> byte_by_byte(const uint8_t* bytes, std::size_t len) {
  ReadingLoop loop;
  for (std::size_t i = 0; i < len; i++) loop.read(bytes + i, 1);
  loop.wait_passed();
  FUZZ_CHECK(loop.idle());
  return loop.events();
}

struct Chunk {
  std::size_t length;
  int gap_ms;  // the wait after it
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  InputReader input(data, size);
  set_up_decoder(input.byte());
  std::vector<Chunk> chunks(input.byte() % 17);
  for (Chunk& c : chunks) {
    c.length = input.byte();
    c.gap_ms = input.byte() % (2 * kEscapeWaitMs + 1);
  }
  std::string stream = input.rest();
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(stream.data());
  std::size_t total = stream.size();

  // The fuzzer's chunks (the rest of the stream as a last one); the stretch
  // since the last flush is fed whole and byte by byte for comparison.
  ReadingLoop chunked;
  std::vector<InputEvent> expected;
  std::size_t at = 0, stretch = 0;
  auto end_stretch = [&] {
    if (!FUZZ_DECODER_SPLITS) return;
    std::vector<InputEvent> whole = one_shot(bytes + stretch, at - stretch);
    FUZZ_CHECK(same_events(whole, byte_by_byte(bytes + stretch, at - stretch)));
    expected.insert(expected.end(), whole.begin(), whole.end());
    stretch = at;
  };
  chunks.push_back({total, 2 * kEscapeWaitMs});
  for (const Chunk& c : chunks) {
    std::size_t n = std::min(c.length, total - at);
    chunked.read(bytes + at, n);
    at += n;
    if (c.gap_ms >= kEscapeWaitMs) {
      chunked.wait_passed();
      FUZZ_CHECK(chunked.idle());
      end_stretch();
    }
  }
  FUZZ_CHECK(at == total);
  if (FUZZ_DECODER_SPLITS) FUZZ_CHECK(same_events(chunked.events(), expected));
  return 0;
}
