// SPDX-License-Identifier: GPL-2.0-or-later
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

CpuPlaces::CpuPlaces(int programs, bool shared) : shared_(shared) {
  if (sched_getaffinity(0, sizeof saved_, &saved_) != 0 || CPU_COUNT(&saved_) < programs + 1)
    return;
  // The last CPUs allowed, for the first ones take more of the machine's
  // interrupts: the programs', and the one before them for the benchmark.
  std::vector<int> allowed;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &saved_)) allowed.push_back(cpu);
  cpu_set_t mine = only(allowed[allowed.size() - programs - 1]);
  if (sched_setaffinity(0, sizeof mine, &mine) != 0) return;
  cpus_.assign(allowed.end() - programs, allowed.end());
}

CpuPlaces::~CpuPlaces() {
  if (placing()) sched_setaffinity(0, sizeof saved_, &saved_);
}

void CpuPlaces::place(pid_t program, int index, int round) const {
  if (!placing()) return;
  int cpu = cpus_[std::size_t((shared_ ? 0 : index) + round) % cpus_.size()];
  cpu_set_t set = only(cpu);
  if (sched_setaffinity(program, sizeof set, &set) != 0)
    throw std::runtime_error("cannot keep process " + std::to_string(program) + " to CPU " +
                             std::to_string(cpu));
}

}  // namespace bench
