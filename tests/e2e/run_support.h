// SPDX-License-Identifier: GPL-2.0-or-later
// What the tests of runs under trouble (faults, bad input, odd terminals and terminfo) share:
// where the bundled issue is, how a wait status and a measurement are told, the child a shell
// runs, and reading a tmux format. Each test file includes it into its own unnamed namespace.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "tests/e2e/case_support.h"

namespace e2e {
namespace {

const char* const kExitQuestion = "exit quoxmerindal magazine [Y/n] :";

inline double cpu_ms(const VtermSession& s) {
  auto cpu = s.cpu_time().value_or(std::chrono::nanoseconds(0));
  return std::chrono::duration<double, std::milli>(cpu).count();
}

// A measured value, shown in the output and kept in the XML report.
inline void measured(const std::string& key, double value, const char* unit) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  testing::Test::RecordProperty(key, text);
  std::printf("[ MEASURED ] %s = %s %s\n", key.c_str(), text, unit);
}

// An issue whose first article is 450 lines of block and line glyphs, three
// UTF-8 bytes each on the terminal, so that paging writes plenty.
inline std::string dense_issue() {
  std::string text = "dense issue\n";
  for (int n = 1; n <= 21; n++) {
    text += "\xED article " + std::to_string(n) + "\n";
    int lines = n == 1 ? 450 : 3;
    for (int i = 0; i < lines; i++) {
      std::string line;
      for (int col = 0; col < 77; col++) line += char(0xB0 + (i * 7 + col) % 48);
      text += line + "\n";
    }
  }
  return text + "\xED end\n";
}

// The one child of a process (quox2 under the shell that runs it), from /proc; -1 when none.
inline pid_t only_child(pid_t parent) {
  std::string path =
      "/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children";
  std::ifstream in(path);
  long child = -1;
  in >> child;
  return pid_t(child);
}

inline std::string tmux_query(const std::string& socket, const std::string& format) {
  std::string out = "/tmp/" + socket + ".out";
  std::string command =
      "tmux -L " + shell_quoted(socket) + " " + format + " > " + shell_quoted(out) + " 2>/dev/null";
  if (std::system(command.c_str()) != 0) return "(tmux failed)";
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  std::remove(out.c_str());
  return text.str();
}

}  // namespace
}  // namespace e2e
