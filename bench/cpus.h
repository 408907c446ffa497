// SPDX-License-Identifier: GPL-2.0-or-later
// Which CPUs the programs and the benchmark run on. Where a process lands
// weighs on a step's latency as much as what it does there (an idle CPU
// wakes more slowly than a busy one, a virtual one more slowly still), so
// programs compared step by step are each given a CPU of their own, and the
// CPUs are passed round among them as the steps go, so that none keeps the
// quicker one. The benchmark keeps to a CPU of its own meanwhile. Or all
// the programs share one CPU, passed on to the next as the rounds go: a
// CPU that is slower for a while is then slower for all of them alike.
#pragma once

#include <sched.h>
#include <sys/types.h>

#include <vector>

namespace bench {

class CpuPlaces {
 public:
  // Places for `programs` programs, each its own CPU or all of them one
  // (`shared`); with fewer CPUs to use than one each and one for the
  // benchmark it places nothing. The benchmark's own CPUs come back when
  // it goes.
  explicit CpuPlaces(int programs, bool shared = false);
  ~CpuPlaces();
  CpuPlaces(const CpuPlaces&) = delete;
  CpuPlaces& operator=(const CpuPlaces&) = delete;

  // Program `index` (of those given to the constructor) to its CPU for
  // `round`: round r gives program i the CPU that program i + r had in
  // round 0; shared, every program the one program r had.
  void place(pid_t program, int index, int round) const;
  bool placing() const { return !cpus_.empty(); }

 private:
  cpu_set_t saved_{};
  std::vector<int> cpus_;  // the programs' CPUs, in round 0's order
  bool shared_ = false;
};

}  // namespace bench
