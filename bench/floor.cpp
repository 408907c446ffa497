// SPDX-License-Identifier: GPL-2.0-or-later
// The floor of a line step: a program that does nothing but read each Down
// key and write one response of a given size, in one write. Whatever a
// reader's step costs beyond this program's is its own; the rest is the
// pseudo-terminal's, the kernel's and the machine's.
//
//   quox2_bench_floor BYTES
//
// It shows "ready" on the first row, then after the n-th Down key (ESC [ B
// or ESC O B: its final byte is counted) "step n" there, padded with blanks
// to BYTES bytes in all. It ends at the end of its input.
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool write_all(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += std::size_t(n);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  long size = argc == 2 ? std::strtol(argv[1], nullptr, 10) : 0;
  if (size < 16 || size > 4096) {
    std::fprintf(stderr, "usage: quox2_bench_floor BYTES (16 to 4096)\n");
    return 2;
  }
  termios saved{}, raw{};
  bool is_tty = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (is_tty) {
    raw = saved;
    cfmakeraw(&raw);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  write_all("\x1b[H\x1b[2Jready");
  std::string response;
  response.reserve(std::size_t(size));
  long steps = 0;
  char buffer[4096];
  for (ssize_t n; (n = read(STDIN_FILENO, buffer, sizeof buffer)) > 0;) {
    long before = steps;
    for (ssize_t i = 0; i < n; ++i) steps += buffer[i] == 'B';
    if (steps == before) continue;
    response = "\x1b[Hstep " + std::to_string(steps);
    response.resize(std::size_t(size), ' ');
    if (!write_all(response)) break;
  }
  if (is_tty) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return 0;
}
