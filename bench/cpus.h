// Which CPUs the programs and the benchmark run on. Where a process lands
// weighs on a step's latency more than what it does there (an idle CPU
// wakes more slowly than a busy one, and a virtual one more slowly still),
// so programs compared step by step share one CPU.
#pragma once

#include <sched.h>
#include <sys/types.h>

namespace bench {

// While it lives, the benchmark keeps to one CPU it may use and the
// programs given to pin() to another; with fewer than two CPUs to use it
// does nothing. The benchmark's own CPUs come back at its end.
class CpuPlaces {
 public:
  CpuPlaces();
  ~CpuPlaces();
  CpuPlaces(const CpuPlaces&) = delete;
  CpuPlaces& operator=(const CpuPlaces&) = delete;

  void pin(pid_t program) const;
  // The programs' CPU, or -1 when nothing is pinned.
  int program_cpu() const { return program_cpu_; }

 private:
  cpu_set_t saved_{};
  int program_cpu_ = -1;
};

}  // namespace bench
