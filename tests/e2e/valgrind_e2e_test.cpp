// SPDX-License-Identifier: GPL-2.0-or-later
// The real reader under valgrind in a pseudo-terminal, through a whole
// session of keys (start-up, the menu, an article paged through, back, the
// exit question, yes): no memory error and no leak in the terminal code, the
// decoder and the routines together. Skipped, saying so, without valgrind.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "tests/e2e/case_support.h"

namespace e2e {
namespace {

// valgrind on PATH, or "".
std::string find_valgrind() {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::string candidate = (dir.empty() ? "." : dir) + "/valgrind";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// valgrind's own exit status for an error or a leak it counts.
constexpr int kValgrindError = 99;
// Everything runs some 20 to 50 times slower under valgrind.
constexpr int kSlowMs = 60000;

TEST(Valgrind, AWholeSessionOnATerminalHasNoErrorAndNoLeak) {
  std::string valgrind = find_valgrind();
  if (valgrind.empty()) GTEST_SKIP() << "valgrind not found on PATH: apt-get install valgrind";
#ifdef QUOX2_SANITIZED
  GTEST_SKIP() << "the reader is built with AddressSanitizer, which valgrind cannot run";
#endif
  TempDir dir;
  StartOptions o = quox2();
  o.argv = {valgrind,
            "--quiet",
            "--error-exitcode=" + std::to_string(kValgrindError),
            "--leak-check=full",
            "--errors-for-leak-kinds=definite,indirect",
            "--log-file=" + dir.file("valgrind.log"),
            QUOX2_BINARY};
  VtermSession s;
  s.start(o);
  auto log = [&] { return read_file(dir.file("valgrind.log"), true); };
  ASSERT_TRUE(s.wait_until([&] { return in_menu(s); }, kSlowMs)) << s.screen_text() << log();
  s.send("\x1b[B");
  ASSERT_TRUE(s.wait_until([&] { return highlighted_row(s) == 18; }, kSlowMs)) << s.screen_text();
  s.send("\r");
  ASSERT_TRUE(s.wait_until([&] { return in_viewer(s); }, kSlowMs)) << s.screen_text();
  int bottom = bottom_line(s);
  s.send("\x1b[B");
  ASSERT_TRUE(s.wait_until([&] { return bottom_line(s) == bottom + 1; }, kSlowMs))
      << s.screen_text();
  s.send("\x1b[6~");
  ASSERT_TRUE(s.wait_until([&] { return bottom_line(s) > bottom + 1; }, kSlowMs))
      << s.screen_text();
  s.send("\x1b");
  ASSERT_TRUE(s.wait_until([&] { return in_menu(s); }, kSlowMs)) << s.screen_text();
  s.send("\x1b");
  ASSERT_TRUE(s.wait_for_text("exit quoxmerindal magazine [Y/n] :", kSlowMs)) << s.screen_text();
  s.send("y");
  auto status = s.wait_exit(kSlowMs);
  ASSERT_TRUE(status.has_value()) << "still running; screen:\n" << s.screen_text();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
      << describe(*status) << "\nvalgrind says:\n"
      << log();
  EXPECT_EQ(log(), "");
  EXPECT_EQ(not_restored(s), "");
}

}  // namespace
}  // namespace e2e
