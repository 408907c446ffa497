// The measurements, one function per kind: stepping through the article,
// sitting idle, many readers at once, opening an article, and `wc -l`.
#pragma once

#include <chrono>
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

// Wall time of `wc -l file`, spawn to exit.
double time_wc_lines_ms(const std::string& wc, const std::string& file);

}  // namespace bench
