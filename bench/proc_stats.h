// SPDX-License-Identifier: GPL-2.0-or-later
// What the kernel counts for a process: CPU time, voluntary context
// switches (each one a sleep, so a wake-up) and resident memory, summed
// over its threads.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>

namespace bench {

struct ProcSample {
  uint64_t cpu_ns = 0;              // time on a CPU, from schedstat
  uint64_t voluntary_switches = 0;  // from status
  std::chrono::steady_clock::time_point at;
};

// Throws std::runtime_error when the process is gone.
ProcSample sample_process(pid_t pid);
long vm_rss_kib(pid_t pid);
// The process's proportional share of the pages it maps (shared ones divided
// among their users): what one more copy of it costs.
long pss_kib(pid_t pid);

// Per second of wall time between two samples.
double cpu_ns_per_second(const ProcSample& from, const ProcSample& to);
double switches_per_second(const ProcSample& from, const ProcSample& to);

}  // namespace bench
