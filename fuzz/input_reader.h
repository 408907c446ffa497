// SPDX-License-Identifier: GPL-2.0-or-later
// Reading a fuzz input from the front, a field at a time. Past the end
// every number is 0 and every string empty, so any input is a valid one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class InputReader {
 public:
  InputReader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool empty() const { return at_ == size_; }
  uint8_t byte() { return empty() ? 0 : data_[at_++]; }
  // Four bytes, most significant first.
  int32_t int32() {
    uint32_t value = 0;
    for (int i = 0; i < 4; i++) value = value << 8 | byte();
    return int32_t(value);
  }
  // A number, from one byte: 0x00-0x7F and 0xF0-0xFF are 0 to 127 and -16
  // to -1; 0x80-0xBF bring any int32 in the next four bytes; 0xC0-0xEF pick
  // one of the extremes.
  int32_t number() {
    const int32_t kExtremes[] = {INT32_MIN, INT32_MIN + 1, -65536,   65535,
                                 65536,     INT32_MAX - 1, INT32_MAX};
    uint8_t b = byte();
    if (b < 0x80 || b >= 0xF0) return int8_t(b);
    if (b < 0xC0) return int32();
    return kExtremes[b % (sizeof kExtremes / sizeof kExtremes[0])];
  }
  // Up to `n` bytes.
  std::string bytes(std::size_t n) {
    n = n < size_ - at_ ? n : size_ - at_;
    std::string out(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return out;
  }
  std::string rest() { return bytes(size_ - at_); }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};
