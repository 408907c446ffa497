// SPDX-License-Identifier: GPL-2.0-or-later
// Which terminfo strings with parameters are safe to format: real entries'
// strings are, strings that read a parameter as a string, refer to more
// parameters than are passed or could trap are not.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/terminal/terminfo/terminfo.h"

namespace {

struct CheckCase {
  const char* name;
  std::string cap;
  int params;
  bool safe;
};

TEST(TerminfoCheck, RealStringsAndBrokenOnes) {
  const CheckCase cases[] = {
      // As real entries have them.
      {"xterm cup", "\x1b[%i%p1%d;%p2%dH", 2, true},
      {"vt100 cup with padding", "\x1b[%i%p1%d;%p2%dH$<5>", 2, true},
      {"xterm csr", "\x1b[%i%p1%d;%p2%dr", 2, true},
      {"xterm hpa", "\x1b[%i%p1%dG", 1, true},
      {"xterm vpa", "\x1b[%i%p1%dd", 1, true},
      {"xterm cuf", "\x1b[%p1%dC", 1, true},
      {"xterm ech", "\x1b[%p1%dX", 1, true},
      {"xterm and linux setaf", "\x1b[3%p1%dm", 1, true},
      {"xterm-256color setaf", "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m",
       1, true},
      {"xterm-256color setab", "\x1b[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m",
       1, true},
      {"rxvt-unicode-256color setaf", "\x1b[38;5;%p1%dm", 1, true},
      {"direct colour setaf, divided by constants",
       "\x1b[%?%p1%{8}%<%t3%p1%d%e38:2::%p1%{65536}%/%d:%p1%{256}%/%{255}%&%d:%p1%{255}%&%d%;m", 1,
       true},
      {"vt52 cup, character constants",
       "\x1b"
       "Y%p1%' '%+%c%p2%' '%+%c",
       2, true},
      {"a cup by %c with %i", "\x1b=%i%p1%c%p2%c", 2, true},
      {"a nested conditional", "%?%p1%{1}%=%t1%e%?%p1%{2}%=%t2%e3%;%;", 1, true},
      {"an else-if chain", "%?%p1%{1}%=%t1%e%p1%{2}%=%t2%e3%;", 1, true},
      {"a remainder by a constant", "%p1%{10}%m%d", 1, true},
      {"variables", "%p1%Pa%p2%PZ%gZ%ga%+%d", 2, true},
      {"printf flags and width", "%p1%:-3d|%p1% 4d|%p1%#x|%p1%03o|%p1%.2X|%p1%5.2d", 1, true},
      {"a literal percent", "100%%%p1%d", 1, true},
      {"logic and bits", "%p1%p2%A%p1%p2%O%|%p1%!%~%^%p2%&%d", 2, true},
      {"no parameter used", "\x1b[m", 1, true},
      {"empty", "", 2, true},

      // Strings read as strings: the interpreter would take a number for a pointer.
      {"%s in setaf", "\x1b[3%p1%sm", 1, false},
      {"%s in cup", "\x1b[%p1%s;%p2%sH", 2, false},
      {"%s with a width", "%p1%10s", 1, false},
      {"%l", "%p1%l%d", 1, false},
      // Parameters beyond those passed.
      {"%p2 for one", "\x1b[%p2%dm", 1, false},
      {"%p3 for two", "\x1b[%p1%d;%p3%dH", 2, false},
      {"%p9 for two", "%p9%d", 2, false},
      {"%p0", "%p0%d", 2, false},
      {"%p with nothing after", "%p", 2, false},
      // Popped without a push: the interpreter then reads arguments of its own count.
      {"termcap style pops", "\x1b[%d;%dH", 2, false},
      {"one pop too many", "%p1%d%d", 2, false},
      {"an operator short of a value", "%p1%+%d", 1, false},
      {"a condition with nothing to test", "%?%t1%;", 1, false},
      {"a variable stored from nothing", "%Pa", 1, false},
      // Divisions that could trap.
      {"division by a parameter", "%p1%p2%/%d", 2, false},
      {"remainder by a parameter", "%p1%p2%m%d", 2, false},
      {"division by zero", "%p1%{0}%/%d", 1, false},
      {"division by a computed value", "%p1%{2}%{1}%-%/%d", 1, false},
      // Not the language.
      {"a lone percent at the end", "\x1b[%", 1, false},
      {"unknown letter", "%p1%z", 1, false},
      {"%u", "%p1%u", 1, false},
      {"unclosed constant", "%{12", 1, false},
      {"empty constant", "%{}%d", 1, false},
      {"a constant too long for an int", "%{12345678901}%d", 1, false},
      {"unclosed character", "%'a", 1, false},
      {"quote at the end", "%'", 1, false},
      {"a width before an operator", "%5p1%d", 1, false},
      {"a plus after the colon", "%p1%:+d", 1, false},
      {"a width too wide", "%p1%10000d", 1, false},
      {"two dots", "%p1%1.2.3d", 1, false},
      {"a variable without a name", "%p1%P", 1, false},
      {"a variable named by a digit", "%g1%d", 1, false},
      {"an unclosed condition", "%?%p1%t1", 1, false},
      {"%; without %?", "%p1%d%;", 1, false},
      {"%e without %?", "%e", 1, false},
      {"a NUL inside", std::string("%p1%d\0x", 7), 1, false},
      // How many parameters are passed.
      {"no parameters", "%p1%d", 0, false},
      {"more than terminfo has", "%p1%d", 10, false},
  };
  for (const CheckCase& c : cases)
    EXPECT_EQ(terminfo_params_safe(c.cap, c.params), c.safe) << c.name << ": " << c.cap;
}

// Twenty values on the stack are as many as the interpreter keeps.
TEST(TerminfoCheck, TheStackHoldsTwenty) {
  std::string pushes;
  for (int i = 0; i < 20; i++) pushes += "%p1";
  EXPECT_TRUE(terminfo_params_safe(pushes, 1));
  EXPECT_FALSE(terminfo_params_safe(pushes + "%p1", 1));
}

}  // namespace

namespace {

// What of the main thread's stack is resident, in KiB.
int resident_stack_kib() {
  std::FILE* smaps = std::fopen("/proc/self/smaps", "r");
  if (smaps == nullptr) return -1;
  char line[512];
  bool in_stack = false;
  int kib = -1;
  while (std::fgets(line, sizeof line, smaps) != nullptr) {
    if (std::strchr(line, '-') != nullptr && std::strstr(line, " rw") != nullptr)
      in_stack = std::strstr(line, "[stack]") != nullptr;
    if (in_stack && std::sscanf(line, "Rss: %d kB", &kib) == 1) break;
  }
  std::fclose(smaps);
  return kib;
}

// Touches 96 KiB of stack below its caller, as a deep call would.
__attribute__((noinline)) int touch_stack() {
  volatile char deep[96 * 1024];
  for (std::size_t i = 0; i < sizeof deep; i += 512) deep[i] = char(i);
  return deep[4096];
}

// Looking up a terminal gives back the stack below the caller: the tens of
// KiB the terminfo reader goes through would stay with every reader.
TEST(TerminfoLoad, GivesBackTheStackBelowItsCaller) {
  std::FILE* null = std::fopen("/dev/null", "w");
  ASSERT_NE(null, nullptr);
  touch_stack();
  int before = resident_stack_kib();
  if (before < 0) GTEST_SKIP() << "no /proc/self/smaps";
  ASSERT_GE(before, 96);
  ASSERT_TRUE(terminfo_load("xterm-256color", fileno(null)));
  EXPECT_LT(resident_stack_kib(), before - 64);
  EXPECT_FALSE(terminal_string("cup").empty()) << "the entry is loaded";
  terminfo_free();
  std::fclose(null);
}

}  // namespace
