#include "bench/cpus.h"

#include <stdexcept>
#include <string>

namespace bench {

namespace {

cpu_set_t only(int cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  return set;
}

}  // namespace

CpuPlaces::CpuPlaces() {
  if (sched_getaffinity(0, sizeof saved_, &saved_) != 0 || CPU_COUNT(&saved_) < 2) return;
  // The last two CPUs allowed: the first ones take more of the machine's
  // interrupts.
  int last = -1, before_last = -1;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &saved_)) before_last = last, last = cpu;
  cpu_set_t mine = only(before_last);
  if (sched_setaffinity(0, sizeof mine, &mine) != 0) return;
  program_cpu_ = last;
}

CpuPlaces::~CpuPlaces() {
  if (program_cpu_ >= 0) sched_setaffinity(0, sizeof saved_, &saved_);
}

void CpuPlaces::pin(pid_t program) const {
  if (program_cpu_ < 0) return;
  cpu_set_t set = only(program_cpu_);
  if (sched_setaffinity(program, sizeof set, &set) != 0)
    throw std::runtime_error("cannot keep process " + std::to_string(program) + " to CPU " +
                             std::to_string(program_cpu_));
}

}  // namespace bench
