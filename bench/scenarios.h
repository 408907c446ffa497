// SPDX-License-Identifier: GPL-2.0-or-later
// The measurements, one function per kind: stepping through the article,
// sitting idle, many readers at once, opening an article, and `wc -l`.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/driver.h"
#include "bench/readers.h"
#include "bench/terminal.h"

namespace bench {

struct Stepping {
  std::vector<double> line_ms, line_bytes, page_ms, page_bytes;
  double line_cpu_ns = 0, page_cpu_ns = 0;  // per step
  bool application_keys = false;            // the Down key sent was ESC O B
};

// From the article's top, `steps` line steps one at a time, each checked.
std::vector<Response> line_steps_from_top(const Reader& reader, Driver& d, int steps);

// Opens the article, makes `line_steps` line steps from its top, goes back
// to the top, then makes `page_steps` page steps.
Stepping measure_stepping(const Reader& reader, Driver& d, int line_steps, int page_steps);

struct Idle {
  double cpu_ns_per_s = 0, wakeups_per_s = 0;
  size_t bytes = 0;  // written while idle: should be none
};

// The sessions left without input for `seconds`, watched side by side.
std::vector<Idle> measure_idle(const std::vector<Terminal*>& sessions, double seconds);
Idle sum(const std::vector<Idle>& idle);

struct Crowd {
  Idle idle;  // all readers together
  std::vector<double> step_ms;
};

// `readers` copies of the program, each in its own pseudo-terminal, ready
// and idle for `idle_seconds`; then each opens the article and, one after
// the other while the rest sit idle, makes one line step.
Crowd measure_crowd(const Reader& reader, int readers, double idle_seconds,
                    std::chrono::milliseconds quiet_gap);

// quox2 ready in the menu, the entry highlighted: `opens` times Enter,
// timed to the article's first screen, and Esc back.
std::vector<double> measure_opening(const Quox2Reader& reader, Driver& d, int opens,
                                    int timeout_ms);

// Wall time of a command run in the C locale, spawn to exit, its output
// written to `out_file`; throws when it fails. Not /dev/null: grep then
// stops at the first match.
double time_command_ms(const std::vector<std::string>& argv, const std::string& out_file);

// The system calls a process (all its threads) makes while `work` runs,
// counted by strace (`strace -f -c -p`), per step of the work, by name.
struct SystemCalls {
  std::map<std::string, double> per_step;
  double total = 0;
};
SystemCalls count_system_calls(const std::string& strace, pid_t pid, const std::string& out_file,
                               const std::function<void()>& work, int steps);

// quox2 in the menu with entry 0 highlighted: `moves` times Down to entry 1
// (each a response, its bytes kept) and Up back.
std::vector<double> measure_menu_moves(Driver& d, int moves);

// quox2 in the menu: `reveals` times Tab, each timed from the key to the
// last byte of the display-mode switch (the reveal's 25 frames, then the
// list put back).
std::vector<double> measure_reveals(Driver& d, int reveals);

// quox2 at the article's top: the left button pressed on the viewer's
// down arrow and held for `steps` line steps, then released. The mean time
// between the steps' arrivals.
double measure_held_arrow(const Quox2Reader& reader, Driver& d, int steps);

// `readers` copies of the program, each in its own pseudo-terminal: their
// proportional set sizes (Pss) summed, once all are ready, once all show
// the article and once all have closed it again.
struct CrowdMemory {
  double ready_kib = 0, open_kib = 0, closed_kib = 0;
};
CrowdMemory measure_crowd_memory(const Reader& reader, int readers,
                                 std::chrono::milliseconds quiet_gap);

}  // namespace bench
