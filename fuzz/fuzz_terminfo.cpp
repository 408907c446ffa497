// SPDX-License-Identifier: GPL-2.0-or-later
// The terminfo string checker against terminfo's own interpreter: whatever
// string it accepts for n integer parameters, tiparm formats with n integers
// without a crash or a read out of bounds (the sanitizers watch).
//
// Input: one byte choosing 1 or 2 parameters, one byte choosing their
// values (any int must do, the extremes too), then the string.
#include <term.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/terminal/terminfo/terminfo.h"

// The interpreter keeps what it worked out of each string it is given, and
// copies of the strings, for the life of the process: a fuzzer gives it
// millions, so that is let go after each one (ncurses' own release, which
// its header does not declare).
extern "C" void _nc_free_tparm(TERMINAL* term);

namespace {

const int kValues[16] = {0, 1, 2, 7, 8, 15, 16, 24, 79, 255, 256, -1, -2, INT_MAX, INT_MIN, 65536};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  int params = 1 + data[0] % 2;
  int a = kValues[data[1] & 15], b = kValues[data[1] >> 4];
  std::string cap(reinterpret_cast<const char*>(data + 2), size - 2);
  if (!terminfo_params_safe(cap, params)) return 0;
  // The interpreter reads the string up to its NUL: the checker refused any
  // string with one inside, so it sees what was checked.
  const char* out = params == 1 ? tiparm(cap.c_str(), a) : tiparm(cap.c_str(), a, b);
  if (out != nullptr) {
    volatile std::size_t length = std::strlen(out);
    (void)length;
  }
  _nc_free_tparm(cur_term);
  return 0;
}
