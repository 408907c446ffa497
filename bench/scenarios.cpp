#include "bench/scenarios.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "bench/proc_stats.h"

extern char** environ;

namespace bench {
namespace {

double cpu_per_step(const ProcSample& from, const ProcSample& to, int steps) {
  return steps > 0 ? double(to.cpu_ns - from.cpu_ns) / steps : 0;
}

std::string step_name(const Reader& r, const char* kind, int k) {
  return r.name() + ": " + kind + " step " + std::to_string(k);
}

}  // namespace

Stepping measure_stepping(const Reader& reader, Driver& d, int line_steps, int page_steps) {
  Terminal& s = d.session();
  Stepping out;
  reader.open_article(d);
  out.application_keys = d.application_cursor_keys();

  ProcSample before = sample_process(s.pid());
  for (int k = 1; k <= line_steps; ++k) {
    Response r = d.respond(
        d.down_key(), [&] { return reader.shows_after_line_steps(s, k); },
        step_name(reader, "line", k));
    out.line_ms.push_back(r.latency_ms);
    out.line_bytes.push_back(double(r.bytes));
  }
  out.line_cpu_ns = cpu_per_step(before, sample_process(s.pid()), line_steps);

  reader.back_to_top(d);
  reader.to_page_start(d);
  before = sample_process(s.pid());
  for (int k = 1; k <= page_steps; ++k) {
    Response r = d.respond(
        Driver::page_down_key(), [&] { return reader.shows_after_page_steps(s, k); },
        step_name(reader, "page", k));
    out.page_ms.push_back(r.latency_ms);
    out.page_bytes.push_back(double(r.bytes));
  }
  out.page_cpu_ns = cpu_per_step(before, sample_process(s.pid()), page_steps);
  return out;
}

std::vector<Idle> measure_idle(const std::vector<Terminal*>& sessions, double seconds) {
  std::vector<ProcSample> start;
  std::vector<size_t> logged;
  for (Terminal* s : sessions) {
    start.push_back(sample_process(s->pid()));
    logged.push_back(s->log().size());
  }
  // Each terminal is read in turn, so nothing a program writes is held up for long.
  int slice_ms = std::max<int>(1, 50 / int(sessions.size()));
  auto until = Clock::now() +
               std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  while (Clock::now() < until)
    for (Terminal* s : sessions) s->pump(slice_ms);

  std::vector<Idle> out;
  for (size_t i = 0; i < sessions.size(); ++i) {
    ProcSample end = sample_process(sessions[i]->pid());
    Idle idle;
    idle.cpu_ns_per_s = cpu_ns_per_second(start[i], end);
    idle.wakeups_per_s = switches_per_second(start[i], end);
    idle.bytes = sessions[i]->log().size() - logged[i];
    out.push_back(idle);
  }
  return out;
}

Idle sum(const std::vector<Idle>& idle) {
  Idle total;
  for (const Idle& one : idle) {
    total.cpu_ns_per_s += one.cpu_ns_per_s;
    total.wakeups_per_s += one.wakeups_per_s;
    total.bytes += one.bytes;
  }
  return total;
}

Crowd measure_crowd(const Reader& reader, int readers, double idle_seconds,
                    std::chrono::milliseconds quiet_gap) {
  std::vector<std::unique_ptr<Terminal>> sessions;
  std::vector<std::unique_ptr<Driver>> drivers;
  for (int i = 0; i < readers; ++i) {
    sessions.push_back(std::make_unique<Terminal>());
    sessions.back()->start(reader.options());
    drivers.push_back(std::make_unique<Driver>(*sessions.back(), quiet_gap));
  }
  const int kCrowdTimeoutMs = 60000;  // all of them start at once
  for (int i = 0; i < readers; ++i)
    drivers[size_t(i)]->await([&] { return reader.ready(*sessions[size_t(i)]); },
                              reader.name() + " #" + std::to_string(i) + " ready", kCrowdTimeoutMs);

  std::vector<Terminal*> all;
  for (auto& s : sessions) all.push_back(s.get());
  Crowd out;
  out.idle = sum(measure_idle(all, idle_seconds));

  // All open at once; each is then checked.
  for (auto& d : drivers) {
    std::string keys = reader.open_keys(*d);
    if (!keys.empty()) d->session().send(keys);
  }
  for (auto& d : drivers)
    d->await([&] { return reader.shows_after_line_steps(d->session(), 0); },
             reader.name() + ": the article opened", kCrowdTimeoutMs);
  for (int i = 0; i < readers; ++i) {
    Driver& d = *drivers[size_t(i)];
    Response r = d.respond(
        d.down_key(), [&] { return reader.shows_after_line_steps(d.session(), 1); },
        reader.name() + " #" + std::to_string(i) + ": line step");
    out.step_ms.push_back(r.latency_ms);
  }
  return out;
}

std::vector<double> measure_opening(const Quox2Reader& reader, Driver& d, int opens,
                                    int timeout_ms) {
  reader.highlight_entry(d);
  std::vector<double> out;
  for (int i = 0; i < opens; ++i) {
    out.push_back(reader.enter_article(d, timeout_ms).latency_ms);
    reader.back_to_menu(d);
  }
  return out;
}

double time_wc_lines_ms(const std::string& wc, const std::string& file) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::string arg0 = wc, arg1 = "-l", arg2 = file;
  char* argv[] = {arg0.data(), arg1.data(), arg2.data(), nullptr};
  pid_t pid = 0;
  Clock::time_point from = Clock::now();
  int err = posix_spawn(&pid, wc.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) throw std::runtime_error("cannot run " + wc + ": " + std::strerror(err));
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  Clock::time_point to = Clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(wc + " -l " + file + " failed");
  return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace bench
