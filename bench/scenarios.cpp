// SPDX-License-Identifier: GPL-2.0-or-later
#include "bench/scenarios.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "bench/proc_stats.h"

// Runs the benchmark's scenarios and returns their raw figures. Steps go through Driver::respond,
// which gets a key and a test of the screen and gives back latency and bytes; CPU comes from
// process samples taken before and after a whole batch of steps. The crowd scenarios start many
// readers together and take them through each stage as a group. Commands to be timed and strace
// are child processes, spawned here and waited for. Line and page steps are checked by their
// distance from a starting place, so the order of opening, stepping and going back matters.
extern char** environ;

namespace bench {
namespace {

// An average over the batch, in nanoseconds: 2,000,000 ns over 100 steps are 20,000 each. A batch
// of no steps gives 0 instead of dividing by zero.
double cpu_per_step(const ProcSample& from, const ProcSample& to, int steps) {
  return steps > 0 ? double(to.cpu_ns - from.cpu_ns) / steps : 0;
}

// Describes what is being waited for, such as "less: line step 7".
std::string step_name(const Reader& r, const char* kind, int k) {
  return r.name() + ": " + kind + " step " + std::to_string(k);
}

}  // namespace

// The article must be open at its top, because step k is checked against the screen k lines
// further down. Item k - 1 of the result belongs to step k.
std::vector<Response> line_steps_from_top(const Reader& reader, Driver& d, int steps) {
  std::vector<Response> out;
  for (int k = 1; k <= steps; ++k)
    out.push_back(d.respond(
        d.down_key(), [&] { return reader.shows_after_line_steps(d.session(), k); },
        step_name(reader, "line", k)));
  return out;
}

// Expects a reader that is ready but has not opened the article. It leaves the reader page_steps
// pages down, so a caller that wants the top again has to go back itself.
Stepping measure_stepping(const Reader& reader, Driver& d, int line_steps, int page_steps) {
  Terminal& s = d.session();
  Stepping out;
  reader.open_article(d);
  // Asked only after the article is open, since a program may change the cursor key mode on the
  // way there. The key itself is fetched anew for each line step.
  out.application_keys = d.application_cursor_keys();

  // Sampled after the opening, so that the cost of opening is not charged to the line steps.
  ProcSample before = sample_process(s.pid());
  for (int k = 1; k <= line_steps; ++k) {
    Response r = d.respond(
        d.down_key(), [&] { return reader.shows_after_line_steps(s, k); },
        step_name(reader, "line", k));
    out.line_ms.push_back(r.latency_ms);
    out.line_bytes.push_back(double(r.bytes));
  }
  // Sampled before the return to the top, whose work would otherwise be counted as line steps.
  out.line_cpu_ns = cpu_per_step(before, sample_process(s.pid()), line_steps);

  // The page checks count from the page start, so the line steps have to be undone first. Both
  // moves come before the new sample and stay out of the page figure.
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

// Gives one Idle per session, in the order of `sessions`. The list must not be empty, since the
// time slice is found by dividing by its size.
std::vector<Idle> measure_idle(const std::vector<Terminal*>& sessions, double seconds) {
  std::vector<ProcSample> start;
  // The length of each log at the start, so that only bytes arriving during the window are
  // counted.
  std::vector<size_t> logged;
  for (Terminal* s : sessions) {
    start.push_back(sample_process(s->pid()));
    logged.push_back(s->log().size());
  }
  // Each terminal is read in turn, so nothing a program writes is held up for long.
  int slice_ms = std::max<int>(1, 50 / int(sessions.size()));
  auto until = Clock::now() +
               std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  // The time is checked between rounds, not between sessions, so each session gets the same number
  // of turns and the window may run over by a round. Ten sessions get 5 ms each; from 26 on the
  // slice is 1 ms, and beyond 50 a round grows longer than 50 ms.
  while (Clock::now() < until)
    for (Terminal* s : sessions) s->pump(slice_ms);

  std::vector<Idle> out;
  for (size_t i = 0; i < sessions.size(); ++i) {
    // The ends are sampled one after another, and each rate is worked out from that session's own
    // two samples.
    ProcSample end = sample_process(sessions[i]->pid());
    Idle idle;
    idle.cpu_ns_per_s = cpu_ns_per_second(start[i], end);
    idle.wakeups_per_s = switches_per_second(start[i], end);
    idle.bytes = sessions[i]->log().size() - logged[i];
    out.push_back(idle);
  }
  return out;
}

// Adding the rates is meaningful because the sessions were watched over the same window: the total
// is the load of the whole crowd per second.
Idle sum(const std::vector<Idle>& idle) {
  Idle total;
  for (const Idle& one : idle) {
    total.cpu_ns_per_s += one.cpu_ns_per_s;
    total.wakeups_per_s += one.wakeups_per_s;
    total.bytes += one.bytes;
  }
  return total;
}

namespace {

// Many readers started at once, each with its driver; await_all waits for
// every one of them to reach a state.
struct CrowdOfReaders {
  // Does not wait between starts, so the readers compete for the machine while starting; the
  // callers' long timeouts allow for that.
  CrowdOfReaders(const Reader& reader, int readers, std::chrono::milliseconds quiet_gap,
                 int timeout_ms)
      : reader(reader), timeout_ms(timeout_ms) {
    for (int i = 0; i < readers; ++i) {
      sessions.push_back(std::make_unique<Terminal>());
      sessions.back()->start(reader.options());
      drivers.push_back(std::make_unique<Driver>(*sessions.back(), quiet_gap));
    }
  }
  // Looks at the readers in turn, so `done` must describe a state that lasts: a later reader may
  // have reached it long before it is looked at. The timeout applies to each reader's wait, not to
  // the crowd as a whole.
  void await_all(const std::function<bool(const Terminal&)>& done, const std::string& what) {
    for (size_t i = 0; i < sessions.size(); ++i)
      drivers[i]->await([&] { return done(*sessions[i]); },
                        reader.name() + " #" + std::to_string(i) + " " + what, timeout_ms);
  }
  // Only a reference: the reader has to outlive the crowd.
  const Reader& reader;
  int timeout_ms;
  // Held by pointer, because each driver refers to its terminal and the address must not change as
  // the vector grows.
  std::vector<std::unique_ptr<Terminal>> sessions;
  // Declared after the sessions and so destroyed before them: no driver outlasts the terminal it
  // refers to.
  std::vector<std::unique_ptr<Driver>> drivers;
};

}  // namespace

// Takes the whole crowd through three stages: idle once all are ready, the article opened in all,
// then one line step in each.
Crowd measure_crowd(const Reader& reader, int readers, double idle_seconds,
                    std::chrono::milliseconds quiet_gap) {
  const int kCrowdTimeoutMs = 60000;  // all of them start at once
  CrowdOfReaders crowd(reader, readers, quiet_gap, kCrowdTimeoutMs);
  auto& sessions = crowd.sessions;
  auto& drivers = crowd.drivers;
  crowd.await_all([&](const Terminal& s) { return reader.ready(s); }, "ready");

  std::vector<Terminal*> all;
  for (auto& s : sessions) all.push_back(s.get());
  Crowd out;
  // Measured before anything is opened, so for quox2 this is a crowd sitting in the menu.
  out.idle = sum(measure_idle(all, idle_seconds));

  // All open at once; each is then checked.
  for (auto& d : drivers) {
    // Sent to all without waiting in between, so that the openings overlap. A reader whose article
    // already shows, such as less, has no keys to send.
    std::string keys = reader.open_keys(*d);
    if (!keys.empty()) d->session().send(keys);
  }
  // Zero steps stands for the article's first screen, from which the single step below is counted.
  for (auto& d : drivers)
    d->await([&] { return reader.shows_after_line_steps(d->session(), 0); },
             reader.name() + ": the article opened", kCrowdTimeoutMs);
  // One reader steps at a time while the others stay open, so this is the latency of one key among
  // many resident readers, not of all scrolling together.
  for (int i = 0; i < readers; ++i) {
    Driver& d = *drivers[size_t(i)];
    Response r = d.respond(
        d.down_key(), [&] { return reader.shows_after_line_steps(d.session(), 1); },
        reader.name() + " #" + std::to_string(i) + ": line step");
    out.step_ms.push_back(r.latency_ms);
  }
  return out;
}

// The highlight is set once, so every later round relies on the return to the menu leaving it on
// the same entry. Only the opening is recorded, not the way back.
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

namespace {

// The environment with LC_ALL=C: the byte counts of wc and grep are then
// the same work whatever the caller's locale.
std::vector<std::string> c_locale_environment() {
  std::vector<std::string> env;
  // The caller's own LC_ALL is left out, or the list would hold the variable twice. The seven
  // characters compared include the equals sign, so longer names with the same beginning are kept.
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "LC_ALL=", 7) != 0) env.push_back(*e);
  env.push_back("LC_ALL=C");
  return env;
}

// Makes the null-terminated array that posix_spawn expects. The pointers lead into `strings`,
// which must stay alive and unchanged while the array is in use.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& one : strings) out.push_back(one.data());
  out.push_back(nullptr);
  return out;
}

// The first argument is the program's path and is not searched for in PATH. Both output files are
// opened without O_CREAT and so must exist already. The caller has to wait for the returned
// process, or it stays as a zombie.
pid_t spawn(std::vector<std::string> argv, const char* out_path, const char* err_path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path, O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path, O_WRONLY, 0);
  std::vector<std::string> env = c_locale_environment();
  std::vector<char*> args = pointers(argv), vars = pointers(env);
  pid_t pid = 0;
  // posix_spawn returns the error number itself, so the message is made from `err` and not from
  // errno.
  int err = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), vars.data());
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) throw std::runtime_error("cannot run " + argv[0] + ": " + std::strerror(err));
  return pid;
}

// A wait interrupted by a signal is repeated; otherwise the status would be taken before the child
// had ended.
int wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Gives the tracer's process id, 0 when nothing traces the process, and -1 when the line cannot be
// read. The number starts after the ten characters of "TracerPid:", and stol skips the tab before
// it.
long tracer_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("TracerPid:", 0) == 0) return std::stol(line.substr(10));
  return -1;
}

}  // namespace

double time_command_ms(const std::vector<std::string>& argv, const std::string& out_file) {
  // Creates or empties the file before the clock starts, because spawn only opens what exists.
  int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) throw std::runtime_error("cannot write " + out_file);
  close(out);
  // The time covers starting the program, its whole run and the wait for its end.
  Clock::time_point from = Clock::now();
  int status = wait_for(spawn(argv, out_file.c_str(), "/dev/null"));
  Clock::time_point to = Clock::now();
  // grep -c exits with 1 when it counts nothing: a count all the same.
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) throw std::runtime_error(argv[0] + " failed");
  return std::chrono::duration<double, std::milli>(to - from).count();
}

namespace {

// The calls strace counted while `work` ran, by name.
std::map<std::string, double> traced_calls(const std::string& strace, pid_t pid,
                                           const std::string& out_file,
                                           const std::function<void()>& work) {
  // The summary goes to a file, since strace's own output is thrown away. With -f the process's
  // other threads are counted too.
  pid_t tracer = spawn({strace, "-f", "-c", "-q", "-o", out_file, "-p", std::to_string(pid)},
                       "/dev/null", "/dev/null");
  // Counting starts once strace holds the process.
  Clock::time_point give_up = Clock::now() + std::chrono::seconds(10);
  // Both 0 and -1 mean not yet held, so polling goes on for up to 10 s. Should strace end early,
  // the non-blocking waitpid notices it and the loop stops at once.
  while (tracer_of(pid) <= 0) {
    if (Clock::now() > give_up || waitpid(tracer, nullptr, WNOHANG) == tracer)
      throw std::runtime_error("strace could not attach to process " + std::to_string(pid));
    usleep(1000);
  }
  // TracerPid shows only that this one process is held; the pause leaves strace time for the rest
  // of its attaching before the work begins.
  usleep(50000);
  try {
    work();
  } catch (...) {
    // strace is stopped and waited for on this path too, or it would go on tracing the process
    // after the error.
    kill(tracer, SIGINT);
    wait_for(tracer);
    throw;
  }
  // On SIGINT strace detaches and writes its summary, so the file can be read only after it has
  // ended.
  kill(tracer, SIGINT);
  wait_for(tracer);

  // "% time  seconds  usecs/call  calls  [errors]  syscall", then "total".
  std::map<std::string, double> calls;
  std::ifstream in(out_file);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string one; fields >> one;) f.push_back(one);
    // The errors column is present only for calls that failed, so a line has five or six fields:
    // the count is always the fourth and the name the last. "60.00 0.000120 4 30 read" adds 30 to
    // "read".
    if (f.size() < 5 || f[0] == "%" || f[0][0] == '-' || f.back() == "total") continue;
    calls[f.back()] += std::stod(f[3]);
  }
  return calls;
}

}  // namespace

// `work` must make exactly `steps` steps, and `steps` must be above 0, as the counts are divided
// by it. `work` runs once, in the second trace; both traces use the same file, each read before
// the next begins.
SystemCalls count_system_calls(const std::string& strace, pid_t pid, const std::string& out_file,
                               const std::function<void()>& work, int steps) {
  // The attach and detach cost calls of their own (the waiting call is
  // interrupted and restarted): counted once without work, and taken off.
  std::map<std::string, double> idle = traced_calls(strace, pid, out_file, [] {});
  std::map<std::string, double> busy = traced_calls(strace, pid, out_file, work);
  if (busy.empty()) throw std::runtime_error("strace counted nothing in " + out_file);
  SystemCalls out;
  for (const auto& [name, calls] : busy) {
    // A call not seen in the idle trace reads as 0 there and counts in full. With 203 calls, 3 of
    // them idle, 100 steps cost 2 each. The lower bound of 0 covers calls that were more frequent
    // in the idle trace.
    double per_step = std::max(0.0, calls - idle[name]) / steps;
    if (per_step == 0) continue;
    out.per_step[name] = per_step;
    out.total += per_step;
  }
  return out;
}

// Goes down and up again between the first two entries, so every recorded move is the same one.
// Only the bytes of the move down are kept.
std::vector<double> measure_menu_moves(Driver& d, int moves) {
  const Terminal& s = d.session();
  const int first = Quox2Reader::kListTop;
  // The waits below compare fixed rows, 17 and 18, so they hold only if the highlight starts on
  // the list's first row.
  if (Quox2Reader::highlighted_row(s) != first)
    throw std::runtime_error("the menu's highlight is not on entry 0:\n" + s.screen_text());
  std::vector<double> bytes;
  for (int i = 0; i < moves; ++i) {
    Response r = d.respond(
        d.down_key(), [&] { return Quox2Reader::highlighted_row(s) == first + 1; },
        "the highlight on entry 1");
    bytes.push_back(double(r.bytes));
    d.respond(
        d.up_key(), [&] { return Quox2Reader::highlighted_row(s) == first; },
        "the highlight back on entry 0");
  }
  return bytes;
}

std::vector<double> measure_reveals(Driver& d, int reveals) {
  const Terminal& s = d.session();
  const int kRevealTimeoutMs = 10000;
  std::vector<double> ms;
  for (int i = 0; i < reveals; ++i) {
    bool cleared = false;  // the screen is cleared first; the list comes back last
    Response r = d.respond(
        "\t",
        [&] {
          // The old list still shows when Tab is sent and would pass the test at once. The flag
          // stays set from the first look that finds the list gone, so only its return ends the
          // wait.
          if (!Quox2Reader::shows_list(s)) cleared = true;
          return cleared && Quox2Reader::shows_list(s) && Quox2Reader::in_menu(s);
        },
        "the menu after the display-mode switch", kRevealTimeoutMs);
    ms.push_back(r.latency_ms);
  }
  return ms;
}

// The article must be showing with at least steps + 1 lines still below the window, or the wait
// runs out and throws.
double measure_held_arrow(const Quox2Reader& reader, Driver& d, int steps) {
  Terminal& s = d.session();
  // Column before row, as SGR mouse reports have them: "79;23". A final M is a press and a final m
  // the release.
  const std::string at =
      std::to_string(Quox2Reader::kDownArrowCol) + ";" + std::to_string(Quox2Reader::kDownArrowRow);
  int first = Quox2Reader::bottom_line(s);
  if (first < 0) throw std::runtime_error("not in the viewer:\n" + s.screen_text());
  // The arrival of each bottom line seen; a read that brought two steps
  // shows only the second, so the mean is taken over the lines moved.
  int seen = first;
  std::vector<std::pair<int, Clock::time_point>> arrivals;
  d.settle();
  s.send("\x1b[<0;" + at + "M");  // the left button pressed, and held
  bool done = s.wait_until(
      [&] {
        int now = Quox2Reader::bottom_line(s);
        // The status row and the text must agree, so a half-drawn step is not counted. The time
        // noted is the arrival of the last chunk read, not the moment of this check.
        if (now > seen && reader.shows_bottom_line(s, now)) {
          seen = now;
          arrivals.emplace_back(now, s.chunks().back().at);
        }
        return seen >= first + steps + 1;
      },
      10000);
  // Released before the outcome is looked at, so a failed wait does not leave the button held.
  s.send("\x1b[<0;" + at + "m");
  if (!done || arrivals.size() < 2)
    throw std::runtime_error("the held arrow did not scroll:\n" + s.screen_text());
  d.await([&] { return reader.shows_bottom_line(s, Quox2Reader::bottom_line(s)); },
          "the viewer after the button's release");
  // From the first step's arrival: the press itself comes at no set time.
  const auto& [from_line, from] = arrivals.front();
  const auto& [to_line, to] = arrivals.back();
  return std::chrono::duration<double, std::milli>(to - from).count() / (to_line - from_line);
}

CrowdMemory measure_crowd_memory(const Reader& reader, int readers,
                                 std::chrono::milliseconds quiet_gap) {
  const int kCrowdTimeoutMs = 120000;  // all of them start at once
  CrowdOfReaders crowd(reader, readers, quiet_gap, kCrowdTimeoutMs);
  auto& sessions = crowd.sessions;
  auto& drivers = crowd.drivers;
  // Pss splits a shared page among the processes that map it, so the sum counts pages shared
  // within the crowd once. This holds only while all of the readers are alive, which is why the
  // whole crowd is kept until the end.
  auto summed_pss = [&] {
    double kib = 0;
    for (auto& s : sessions) kib += double(pss_kib(s->pid()));
    return kib;
  };
  CrowdMemory out;
  // Each sum is taken only after all readers have reached the stage, so that none is caught
  // halfway between two.
  crowd.await_all([&](const Terminal& s) { return reader.ready(s); }, "ready");
  out.ready_kib = summed_pss();
  for (auto& d : drivers) {
    std::string keys = reader.open_keys(*d);
    if (!keys.empty()) d->session().send(keys);
  }
  crowd.await_all([&](const Terminal& s) { return reader.shows_after_line_steps(s, 0); },
                  "showing the article");
  out.open_kib = summed_pss();
  // A reader without closing keys stays where it is. For less the wait that follows is met at
  // once, since its ready screen is the top of the article it still shows.
  for (auto& d : drivers)
    if (!reader.close_keys().empty()) d->session().send(reader.close_keys());
  crowd.await_all([&](const Terminal& s) { return reader.ready(s); }, "ready again");
  out.closed_kib = summed_pss();
  return out;
}

}  // namespace bench
