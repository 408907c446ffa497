// SPDX-License-Identifier: GPL-2.0-or-later
#include "bench/proc_stats.h"

#include <dirent.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {
namespace {

// Reads CPU time, context switches and memory figures from text files under /proc and turns pairs
// of samples into rates. Sampling walks the thread directories of a process and adds up their
// counters, while the memory queries read one process-wide file. A caller takes two samples and
// passes them, earlier first, to the rate functions, which divide the counter difference by the
// elapsed time.
std::string proc_dir(pid_t pid) {
  return "/proc/" + std::to_string(pid);
}

std::vector<std::string> task_dirs(pid_t pid) {
  std::string base = proc_dir(pid) + "/task";
  DIR* dir = opendir(base.c_str());
  if (dir == nullptr) throw std::runtime_error("process " + std::to_string(pid) + " is gone");
  std::vector<std::string> out;
  while (dirent* entry = readdir(dir))
    if (entry->d_name[0] != '.') out.push_back(base + "/" + entry->d_name);
  closedir(dir);
  return out;
}

// The number after "name:" in a /proc status file, or -1.
long status_field(const std::string& path, const std::string& name) {
  std::ifstream in(path);
  // A file that did not open fails the first getline and so ends in -1 too. Matching the colon
  // keeps a name from hitting a longer one, and stol stops at the unit: "VmRSS:  1234 kB" gives
  // 1234.
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, name.size() + 1, name + ":") == 0)
      return std::stol(line.substr(name.size() + 1));
  return -1;
}

}  // namespace

ProcSample sample_process(pid_t pid) {
  ProcSample s;
  for (const std::string& task : task_dirs(pid)) {
    std::ifstream schedstat(task + "/schedstat");
    uint64_t on_cpu = 0;
    // A thread that exits after the listing leaves nothing to read here and adds nothing, so the
    // sample goes on.
    if (schedstat >> on_cpu) s.cpu_ns += on_cpu;
    long switches = status_field(task + "/status", "voluntary_ctxt_switches");
    if (switches > 0) s.voluntary_switches += uint64_t(switches);
  }
  s.at = std::chrono::steady_clock::now();
  return s;
}

long vm_rss_kib(pid_t pid) {
  long kib = status_field(proc_dir(pid) + "/status", "VmRSS");
  if (kib < 0) throw std::runtime_error("no VmRSS for process " + std::to_string(pid));
  return kib;
}

long pss_kib(pid_t pid) {
  long kib = status_field(proc_dir(pid) + "/smaps_rollup", "Pss");
  if (kib < 0) throw std::runtime_error("no Pss for process " + std::to_string(pid));
  return kib;
}

namespace {
double seconds_between(const ProcSample& from, const ProcSample& to) {
  return std::chrono::duration<double>(to.at - from.at).count();
}
}  // namespace

double cpu_ns_per_second(const ProcSample& from, const ProcSample& to) {
  return double(to.cpu_ns - from.cpu_ns) / seconds_between(from, to);
}

double switches_per_second(const ProcSample& from, const ProcSample& to) {
  return double(to.voluntary_switches - from.voluntary_switches) / seconds_between(from, to);
}

}  // namespace bench
