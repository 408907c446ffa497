// SPDX-License-Identifier: GPL-2.0-or-later
// quox2 against less, side by side in one run, in 80 x 25 pseudo-terminals
// under a terminal emulator: step latency, bytes, CPU, idle cost, memory,
// start-up, many readers at once, and opening an article of a large file.
// Prints one table; bench/README.md explains the method.
#include <signal.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "bench/cpus.h"
#include "bench/data_files.h"
#include "bench/driver.h"
#include "bench/proc_stats.h"
#include "bench/readers.h"
#include "bench/report.h"
#include "bench/scenarios.h"
#include "bench/stats.h"
#include "testing/shell_quote.h"

namespace bench {
namespace {

struct Options {
  int runs = 5;
  int line_steps = 200;
  int page_steps = 15;
  int readers = 200;
  int memory_readers = 1000;
  double idle_seconds = 10;
  int opens = 3;
  double big_mb = 100;
  int quiet_ms = 30;
  bool crowd = true;
  bool opening = true;
  bool only_full_width = false;  // only the rows of the full-width article
  std::string quox2 = QUOX2_BINARY;
  std::string readme;
};

const char* const kUsage =
    "usage: quox2_bench [--runs N] [--line-steps N] [--page-steps N] [--readers N]\n"
    "                   [--memory-readers N] [--idle-seconds S] [--opens N] [--big-mb MB]\n"
    "                   [--quiet-ms MS]\n"
    "                   [--no-crowd] [--no-open] [--only-full-width] [--quox2 PATH]\n"
    "                   [--readme bench/README.md]\n";

Options parse(int argc, char** argv) {
  Options o;
  auto count = [](int& field) { return [&field](const std::string& v) { field = std::stoi(v); }; };
  auto real = [](double& field) {
    return [&field](const std::string& v) { field = std::stod(v); };
  };
  auto text = [](std::string& field) { return [&field](const std::string& v) { field = v; }; };
  const std::map<std::string, std::function<void(const std::string&)>> with_value = {
      {"--runs", count(o.runs)},
      {"--line-steps", count(o.line_steps)},
      {"--page-steps", count(o.page_steps)},
      {"--readers", count(o.readers)},
      {"--memory-readers", count(o.memory_readers)},
      {"--idle-seconds", real(o.idle_seconds)},
      {"--opens", count(o.opens)},
      {"--big-mb", real(o.big_mb)},
      {"--quiet-ms", count(o.quiet_ms)},
      {"--quox2", text(o.quox2)},
      {"--readme", text(o.readme)}};
  const std::map<std::string, bool*> switches_off = {{"--no-crowd", &o.crowd},
                                                     {"--no-open", &o.opening}};
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (auto off = switches_off.find(a); off != switches_off.end()) {
      *off->second = false;
    } else if (a == "--only-full-width") {
      o.only_full_width = true;
      o.crowd = o.opening = false;
    } else if (auto set = with_value.find(a); set != with_value.end() && i + 1 < argc) {
      set->second(argv[++i]);
    } else {
      throw std::invalid_argument("bad option " + a + "\n" + kUsage);
    }
  }
  if (o.runs < 1 || o.line_steps < 1 || o.page_steps < 1 || o.readers < 1 || o.memory_readers < 1 ||
      o.opens < 1)
    throw std::invalid_argument(std::string("counts must be at least 1\n") + kUsage);
  // quox2 runs in the issue's folder: a path from here must still find it.
  if (char* full = realpath(o.quox2.c_str(), nullptr)) {
    o.quox2 = full;
    std::free(full);
  } else {
    throw std::invalid_argument("no program at " + o.quox2);
  }
  return o;
}

// The first line a command prints, or "".
std::string first_line_of(const std::string& command) {
  std::string line;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    if (std::fgets(buf, sizeof buf, p)) line = buf;
    pclose(p);
  }
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

// The full path of a program on PATH, or "" when there is none.
std::string look_up_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

std::string find_program(const std::string& name) {
  std::string found = look_up_program(name);
  if (found.empty())
    throw std::runtime_error(name + " is not installed (Debian: apt-get install -y " + name + ")");
  return found;
}

std::string cpu_model() {
  std::ifstream in("/proc/cpuinfo");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  return "unknown";
}

void log(const std::string& what) {
  std::cerr << "[bench] " << what << std::endl;
}

// --- the temporary files, removed even when the run is interrupted -----------

std::vector<std::string> made_files, made_dirs;

void remove_made() {
  for (const std::string& f : made_files) unlink(f.c_str());
  for (auto it = made_dirs.rbegin(); it != made_dirs.rend(); ++it) rmdir(it->c_str());
}

void on_interrupt(int) {
  remove_made();  // unlink and rmdir only: safe here
  _exit(130);
}

// --- the data ------------------------------------------------------------------

const int kLongEntry = 7;   // article 8, "hacked port list"
const int kLastEntry = 20;  // article 21, the issue's last
const size_t kViewerLines = 450;
const double kBannerPauseMs = 700;  // the banner stays this long before the menu
const double kRevealMs = 25 * 35;   // the display-mode switch: 25 frames of 35 ms
const int kExtraSteps = 50;         // line steps through tmux and under strace
const int kMenuMoves = 20;
const int kReveals = 4;       // two each way: ANSI to ASCII and back
const int kHeldSteps = 20;    // line steps while the button is held on the arrow
const int kFloorBytes = 188;  // what quox2's line step without margins writes
// The full-width article: as many lines as the viewer holds, each filling
// the text window's 77 columns, in place of article 8.
const size_t kFullWidthColumns = 77;
const int kFullWidthFloorBytes = 217;  // quox2's step on it without margins

std::vector<std::string> viewer_lines(const std::string& issue_dir, int article) {
  std::vector<std::string> lines = read_lines(article_source(issue_dir, article));
  if (lines.size() > kViewerLines) lines.resize(kViewerLines);  // all the viewer holds
  return lines;
}

struct Setup {
  std::string issue_dir, less, wc, grep, tmux, strace;  // tmux and strace: "" when missing
  std::vector<std::string> long_lines, last_lines, full_lines;
  std::string less_file, full_dir, full_less_file, small_dir, big_dir, mixed_small_dir,
      mixed_big_dir, tmp_dir;
  std::string output_file;  // what wc and grep print
  double bundled_mb = 0, small_mb = 0, big_mb = 0, mixed_small_mb = 0, mixed_big_mb = 0;
};

long read_number(const std::string& path) {
  std::ifstream in(path);
  long n = -1;
  in >> n;
  return n;
}

// Every reader of the crowd needs a pseudo-terminal of its own.
void check_pseudo_terminals(const Options& o) {
  long max = read_number("/proc/sys/kernel/pty/max"), used = read_number("/proc/sys/kernel/pty/nr");
  const int kOthers = 8;  // the side-by-side sessions
  int needed = std::max(o.readers, o.memory_readers) + kOthers;
  if (o.crowd && max >= 0 && used >= 0 && max - used < needed)
    throw std::runtime_error("only " + std::to_string(max - used) +
                             " pseudo-terminals are free (/proc/sys/kernel/pty/max); " +
                             std::to_string(needed) + " are needed (--readers, --memory-readers)");
}

double megabytes(const std::string& file) {
  return double(file_size(file)) / 1e6;
}

Setup prepare(const Options& o, const TempDir& tmp) {
  Setup s;
  s.issue_dir = std::string(QUOX2_SOURCE_DIR) + "/issue";
  s.less = find_program("less");
  s.wc = find_program("wc");
  s.grep = find_program("grep");
  s.tmux = look_up_program("tmux");
  s.strace = look_up_program("strace");
  if (s.tmux.empty()) log("tmux is not installed: no rows inside tmux");
  if (s.strace.empty()) log("strace is not installed (apt-get install strace): no system-call row");
  s.tmp_dir = tmp.path();
  for (const char* name : {"quox2", "less"})
    made_files.push_back(s.tmp_dir + "/strace-" + name + ".txt");
  s.output_file = s.tmp_dir + "/output.txt";
  made_files.push_back(s.output_file);
  s.long_lines = viewer_lines(s.issue_dir, kLongEntry + 1);
  s.last_lines = viewer_lines(s.issue_dir, kLastEntry + 1);
  if (s.long_lines.size() < size_t(16 + 15 * o.page_steps) ||
      s.long_lines.size() < size_t(24 + o.line_steps) ||
      s.long_lines.size() < size_t(24 * (o.page_steps + 1)))
    throw std::invalid_argument("the article is too short for that many steps");

  check_pseudo_terminals(o);
  made_dirs.push_back(tmp.path());
  s.less_file = tmp.path() + "/hacked-port-list.txt";
  made_files.push_back(s.less_file);
  write_lines(s.less_file, s.long_lines);

  std::string bundled = s.issue_dir + "/QUOX02.DAT";
  s.full_lines = full_width_lines(kViewerLines, kFullWidthColumns);
  s.full_dir = tmp.make_subdir("full-width");
  made_dirs.push_back(s.full_dir);
  made_files.push_back(s.full_dir + "/QUOX02.DAT");
  write_issue_with_article(bundled, s.full_dir + "/QUOX02.DAT", kLongEntry + 1, s.full_lines);
  s.full_less_file = tmp.path() + "/full-width.txt";
  made_files.push_back(s.full_less_file);
  write_lines(s.full_less_file, s.full_lines);
  s.bundled_mb = megabytes(bundled);
  if (o.opening) {
    s.small_dir = tmp.make_subdir("small");
    s.big_dir = tmp.make_subdir("big");
    s.mixed_small_dir = tmp.make_subdir("mixed-small");
    s.mixed_big_dir = tmp.make_subdir("mixed-big");
    for (const auto& [dir, mb, long_lines] :
         {std::tuple{s.small_dir, 10.0, false}, std::tuple{s.big_dir, o.big_mb, false},
          std::tuple{s.mixed_small_dir, 10.0, true}, std::tuple{s.mixed_big_dir, o.big_mb, true}}) {
      made_dirs.push_back(dir);
      made_files.push_back(dir + "/QUOX02.DAT");
      log("writing a " + std::to_string(int(mb)) + " MB data file" +
          (long_lines ? ", a third of its lines long," : "") + " in " + dir);
      write_large_issue(bundled, dir + "/QUOX02.DAT", size_t(mb * 1e6), long_lines);
    }
    s.small_mb = megabytes(s.small_dir + "/QUOX02.DAT");
    s.big_mb = megabytes(s.big_dir + "/QUOX02.DAT");
    s.mixed_small_mb = megabytes(s.mixed_small_dir + "/QUOX02.DAT");
    s.mixed_big_mb = megabytes(s.mixed_big_dir + "/QUOX02.DAT");
  }
  return s;
}

// A figure with this many decimals.
std::string mb(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// --- one run --------------------------------------------------------------------

struct Notes {
  bool quox2_application_keys = false, less_application_keys = false;
  size_t idle_bytes = 0;
  std::map<std::string, std::string> system_calls;  // per program, by name, the last run's
};

void record_stepping(Results& r, const std::string& p, const Stepping& st) {
  r.add(p, "line_median_ms", median(st.line_ms));
  r.add(p, "line_p99_ms", percentile(st.line_ms, 99));
  r.add(p, "page_median_ms", median(st.page_ms));
  r.add(p, "page_p99_ms", percentile(st.page_ms, 99));
  r.add(p, "line_bytes", median(st.line_bytes));
  r.add(p, "page_bytes", median(st.page_bytes));
  r.add(p, "line_cpu_us", st.line_cpu_ns / 1000);
  r.add(p, "page_cpu_us", st.page_cpu_ns / 1000);
}

// One program from spawn through its steps; the session stays for the idle part.
Stepping start_and_step(const Reader& reader, Terminal& s, const Options& o, Results& r) {
  Driver d(s, std::chrono::milliseconds(o.quiet_ms));
  s.start(reader.options());
  StartFigures f = reader.start_up(d);
  r.add(reader.name(), "start_first_ms", f.first_output_ms);
  r.add(reader.name(), "start_ready_ms", f.ready_ms);
  if (reader.name() == "quox2") {
    r.add("quox2", "banner_to_menu_ms", f.ready_ms - f.first_output_ms);
    r.add("quox2", "startup_overhead_ms", f.ready_ms - f.first_output_ms - kBannerPauseMs);
  }
  r.add(reader.name(), "rss_kib", double(vm_rss_kib(s.pid())));
  r.add(reader.name(), "pss_kib", double(pss_kib(s.pid())));
  Stepping st = measure_stepping(reader, d, o.line_steps, o.page_steps);
  record_stepping(r, reader.name(), st);
  return st;
}

// Where strace is, the system calls of more line steps from the top,
// recorded as `key`.
SystemCalls record_system_calls(const Setup& setup, const Reader& reader, Driver& d, pid_t pid,
                                const std::string& key, Results& r) {
  if (setup.strace.empty()) return {};
  reader.back_to_top(d);
  SystemCalls calls = count_system_calls(
      setup.strace, pid, setup.tmp_dir + "/strace-" + reader.name() + ".txt",
      [&] { line_steps_from_top(reader, d, kExtraSteps); }, kExtraSteps);
  r.add(reader.name(), key, calls.total);
  return calls;
}

void run_side_by_side(const Setup& setup, const Options& o, int run, Results& r, Notes& notes) {
  Quox2Reader quox2(o.quox2, setup.issue_dir, kLongEntry, setup.long_lines);
  LessReader less(setup.less, setup.less_file, setup.long_lines);
  Terminal qs, ls, menu;
  // Alternate who goes first, so neither always has the warmer machine.
  bool less_first = run % 2 == 1;
  for (int turn = 0; turn < 2; ++turn) {
    bool is_less = (turn == 0) == less_first;
    log("run " + std::to_string(run) + ": " + (is_less ? "less" : "quox2") + " start-up and steps");
    Stepping st =
        start_and_step(is_less ? static_cast<const Reader&>(less) : quox2, is_less ? ls : qs, o, r);
    (is_less ? notes.less_application_keys : notes.quox2_application_keys) = st.application_keys;
  }
  menu.start(quox2.options());
  Driver(menu, std::chrono::milliseconds(o.quiet_ms))
      .await([&] { return Quox2Reader::in_menu(menu); }, "the idle reader's menu");

  log("run " + std::to_string(run) + ": idle, " + std::to_string(int(o.idle_seconds)) + " s");
  std::vector<Idle> idle = measure_idle({&qs, &menu, &ls}, o.idle_seconds);
  r.add("quox2", "idle_viewer_cpu", idle[0].cpu_ns_per_s / 1000);
  r.add("quox2", "idle_viewer_wakeups", idle[0].wakeups_per_s);
  r.add("quox2", "idle_menu_cpu", idle[1].cpu_ns_per_s / 1000);
  r.add("quox2", "idle_menu_wakeups", idle[1].wakeups_per_s);
  for (const char* state : {"idle_menu", "idle_viewer"}) {
    r.add("less", std::string(state) + "_cpu", idle[2].cpu_ns_per_s / 1000);
    r.add("less", std::string(state) + "_wakeups", idle[2].wakeups_per_s);
  }
  notes.idle_bytes += sum(idle).bytes;

  // The idle menu reader: the highlight's move, then the display-mode switch.
  log("run " + std::to_string(run) + ": the menu's highlight and the display-mode switch");
  const auto quiet = std::chrono::milliseconds(o.quiet_ms);
  Driver menu_driver(menu, quiet);
  r.add("quox2", "menu_move_bytes", median(measure_menu_moves(menu_driver, kMenuMoves)));
  double reveal = median(measure_reveals(menu_driver, kReveals));
  r.add("quox2", "reveal_ms", reveal);
  r.add("quox2", "reveal_drift_ms", reveal - kRevealMs);

  // The viewer: the button held on its down arrow, from the article's top.
  log("run " + std::to_string(run) + ": the viewer's held arrow");
  Driver quox2_driver(qs, quiet), less_driver(ls, quiet);
  quox2.back_to_top(quox2_driver);
  r.add("quox2", "held_step_ms", measure_held_arrow(quox2, quox2_driver, kHeldSteps));

  if (setup.strace.empty()) return;
  log("run " + std::to_string(run) + ": system calls per line step");
  for (const Reader* reader :
       {static_cast<const Reader*>(&quox2), static_cast<const Reader*>(&less)}) {
    Driver& d = reader == &less ? less_driver : quox2_driver;
    SystemCalls calls =
        record_system_calls(setup, *reader, d, d.session().pid(), "line_syscalls", r);
    std::string names;
    for (const auto& [name, per_step] : calls.per_step)
      names += (names.empty() ? "" : ", ") + mb(per_step, 2) + " " + name;
    notes.system_calls[reader->name()] = names;
  }
}

// A program's line steps, timed and sized, and its CPU over them, recorded
// under `prefix`.
void record_step_figures(const Reader& reader, const std::vector<Response>& steps,
                         const ProcSample& before, const ProcSample& after,
                         const std::string& prefix, Results& r) {
  std::vector<double> bytes, ms;
  for (const Response& step : steps) {
    bytes.push_back(double(step.bytes));
    ms.push_back(step.latency_ms);
  }
  r.add(reader.name(), prefix + "_line_bytes", median(bytes));
  r.add(reader.name(), prefix + "_line_ms", median(ms));
  r.add(reader.name(), prefix + "_line_p99_ms", percentile(ms, 99));
  r.add(reader.name(), prefix + "_line_cpu_us",
        double(after.cpu_ns - before.cpu_ns) / double(steps.size()) / 1000);
}

// Line steps from the article's top, recorded under `prefix`; then the
// system calls of more.
void record_line_steps(const Setup& setup, const Reader& reader, Driver& d, pid_t pid, int steps,
                       const std::string& prefix, Results& r) {
  ProcSample before = sample_process(pid);
  std::vector<Response> done = line_steps_from_top(reader, d, steps);
  record_step_figures(reader, done, before, sample_process(pid), prefix, r);
  record_system_calls(setup, reader, d, pid, prefix + "_line_syscalls", r);
}

// The two programs in the order of this run: each goes first every other
// run, so neither always has the warmer machine.
std::vector<const Reader*> in_turn(const Reader& quox2, const Reader& less, int run) {
  if (run % 2 == 1) return {&less, &quox2};
  return {&quox2, &less};
}

// The floor's latency and CPU of this run under `prefix`, in both columns,
// and each program's beyond them.
void record_beyond_floor(const std::string& prefix, Results& r) {
  for (const char* figure : {"_line_ms", "_line_cpu_us"}) {
    double floor_value = r.last("floor", prefix + figure);
    for (const char* program : {"quox2", "less"}) {
      r.add(program, prefix + "_floor" + figure, floor_value);
      r.add(program, prefix + "_above_floor" + figure,
            r.last(program, prefix + figure) - floor_value);
    }
  }
}

// Each program in terminals without left and right margins: xterm-256color
// that answers no question, and the Linux console. The two run at once with
// the floor (a program that only reads each key and writes as many bytes as
// quox2's step takes) and all three take turns step by step, who goes first
// changing every step, so that whatever else the machine does falls on all
// alike. Each has a CPU of its own, and the CPUs go round among them as the
// steps go (the benchmark on another), so that none keeps a quicker or
// slower one. What each takes beyond the floor is its own.
struct TerminalKind {
  std::string prefix;
  const char* term;
  bool answers;
  bool shared_cpu = false;  // all the programs on one CPU, in turn
};

// The programs and the floor in turn, placed, in each kind of terminal;
// with `twin`, a second copy of quox2 beside them, whose figures against
// the first's are the measurement's own spread.
void run_in_turn(const Setup& setup, const Options& o, int run, const Reader& quox2,
                 const Reader& less, int floor_bytes, const std::vector<TerminalKind>& kinds,
                 Results& r, bool twin = false) {
  FloorReader floor(QUOX2_BENCH_FLOOR, floor_bytes);
  TwinReader quox2_twin(quox2);
  const int kMaxPrograms = 4;
  const int programs = twin ? 4 : 3;
  for (const auto& kind : kinds) {
    log("run " + std::to_string(run) + ": quox2, less" + (twin ? ", a second quox2" : "") +
        " and the floor in turn, TERM=" + kind.term + (kind.answers ? "" : ", no answers") +
        (kind.shared_cpu ? ", on one CPU" : ""));
    std::vector<const Reader*> inner = in_turn(quox2, less, run);
    inner.push_back(&floor);
    if (twin) inner.push_back(&quox2_twin);
    std::vector<OtherTerminalReader> readers;
    for (const Reader* reader : inner) readers.emplace_back(*reader, kind.term, kind.answers);
    CpuPlaces places(programs, kind.shared_cpu);
    Terminal sessions[kMaxPrograms];
    std::vector<Driver> drivers;
    drivers.reserve(std::size_t(programs));
    for (int i = 0; i < programs; ++i) {
      drivers.emplace_back(sessions[i], std::chrono::milliseconds(o.quiet_ms));
      sessions[i].start(readers[i].options());
      places.place(sessions[i].pid(), i, 0);
      readers[i].start_up(drivers[i]);
      readers[i].open_article(drivers[i]);
    }
    ProcSample before[kMaxPrograms];
    for (int i = 0; i < programs; ++i) before[i] = sample_process(sessions[i].pid());
    std::vector<Response> steps[kMaxPrograms];
    // Three times round the CPUs.
    const int rounds = 3 * programs;
    for (int k = 1; k <= o.line_steps; ++k) {
      // Each program on each CPU for as many rounds. (A program's first step
      // on a CPU new to it is slower: few are.)
      int round = (k - 1) * rounds / o.line_steps;
      if (k > 1 && round != (k - 2) * rounds / o.line_steps)
        for (int i = 0; i < programs; ++i) places.place(sessions[i].pid(), i, round);
      for (int turn = 0; turn < programs; ++turn) {
        int i = (turn + k) % programs;
        steps[i].push_back(drivers[i].respond(
            drivers[i].down_key(),
            [&] { return readers[i].shows_after_line_steps(sessions[i], k); },
            readers[i].name() + ": line step " + std::to_string(k)));
      }
    }
    // (Each program's CPU counted over all the steps, its own and the
    // others': it sleeps through theirs.)
    for (int i = 0; i < programs; ++i)
      record_step_figures(readers[i], steps[i], before[i], sample_process(sessions[i].pid()),
                          kind.prefix, r);
    record_beyond_floor(kind.prefix, r);
    // Each run's ratios, for the goals are set run by run.
    for (const char* figure : {"_line_ms", "_line_cpu_us"})
      log("run " + std::to_string(run) + ": " + kind.prefix + figure + " quox2 / less " +
          mb(r.last("quox2", kind.prefix + figure) / r.last("less", kind.prefix + figure), 2));
    if (twin) {
      // The second quox2's latency against the first's, in both columns.
      double spread =
          r.last("twin", kind.prefix + "_line_ms") / r.last("quox2", kind.prefix + "_line_ms");
      for (const char* program : {"quox2", "less"})
        r.add(program, kind.prefix + "_twin_line_ratio", spread);
      log("run " + std::to_string(run) + ": " + kind.prefix + "_line_ms second quox2 / quox2 " +
          mb(spread, 2));
    }
    for (int i = 0; i < 2; ++i)
      record_system_calls(setup, readers[i], drivers[i], sessions[i].pid(),
                          kind.prefix + "_line_syscalls", r);
  }
}

void run_without_margins(const Setup& setup, const Options& o, int run, Results& r) {
  Quox2Reader quox2(o.quox2, setup.issue_dir, kLongEntry, setup.long_lines);
  LessReader less(setup.less, setup.less_file, setup.long_lines);
  run_in_turn(setup, o, run, quox2, less, kFloorBytes,
              {{"nomargins", "xterm-256color", false}, {"linux", "linux", true}}, r);
}

// The article of full-width lines, in turn as without margins and with a
// second quox2, in the same three terminals: no margins (xterm-256color
// unanswered, the Linux console) and with them (xterm-256color answered);
// each program on a CPU of its own, then all on one.
void run_full_width(const Setup& setup, const Options& o, int run, Results& r) {
  Quox2Reader quox2(o.quox2, setup.full_dir, kLongEntry, setup.full_lines);
  LessReader less(setup.less, setup.full_less_file, setup.full_lines);
  run_in_turn(setup, o, run, quox2, less, kFullWidthFloorBytes,
              {{"full_nomargins", "xterm-256color", false},
               {"full_linux", "linux", true},
               {"full_margins", "xterm-256color", true},
               {"full1_nomargins", "xterm-256color", false, true},
               {"full1_linux", "linux", true, true},
               {"full1_margins", "xterm-256color", true, true}},
              r, true);
}

// Each program inside tmux in the pseudo-terminal: what tmux sends on.
void run_tmux(const Setup& setup, const Options& o, int run, Results& r) {
  Quox2Reader quox2(o.quox2, setup.issue_dir, kLongEntry, setup.long_lines);
  LessReader less(setup.less, setup.less_file, setup.long_lines);
  for (const Reader* inner : in_turn(quox2, less, run)) {
    log("run " + std::to_string(run) + ": " + inner->name() + " inside tmux");
    TmuxReader reader(setup.tmux, "quox2bench-" + std::to_string(getpid()) + "-" + inner->name(),
                      *inner);
    Terminal s;  // ends before the server does
    Driver d(s, std::chrono::milliseconds(o.quiet_ms));
    s.start(reader.options());
    reader.start_up(d);
    reader.open_article(d);
    pid_t server = reader.server_pid();
    ProcSample server_before = sample_process(server);
    // The program's own figures; what tmux spends on the steps beside them.
    record_line_steps(setup, reader, d, reader.pane_pid(), kExtraSteps, "tmux", r);
    r.add(inner->name(), "tmux_server_cpu_us",
          double(sample_process(server).cpu_ns - server_before.cpu_ns) /
              (setup.strace.empty() ? kExtraSteps : 2 * kExtraSteps) / 1000);
  }
}

double open_median_ms(const Options& o, const std::string& dir, const Setup& setup) {
  Quox2Reader reader(o.quox2, dir, kLastEntry, setup.last_lines);
  Terminal s;
  Driver d(s, std::chrono::milliseconds(o.quiet_ms));
  s.start(reader.options());
  reader.start_up(d);
  const int kOpenTimeoutMs = 120000;  // a slow read of a large file is a figure, not a failure
  return median(measure_opening(reader, d, o.opens, kOpenTimeoutMs));
}

void run_opening(const Setup& setup, const Options& o, int run, Results& r) {
  log("run " + std::to_string(run) + ": opening the last article");
  double bundled = open_median_ms(o, setup.issue_dir, setup);
  double small = open_median_ms(o, setup.small_dir, setup);
  double big = open_median_ms(o, setup.big_dir, setup);
  r.add("quox2", "open_bundled_ms", bundled);
  r.add("quox2", "open_small_ms", small);
  r.add("quox2", "open_big_ms", big);
  r.add("quox2", "open_ms_per_mb_small", (small - bundled) / (setup.small_mb - setup.bundled_mb));
  r.add("quox2", "open_ms_per_mb_big", (big - bundled) / (setup.big_mb - setup.bundled_mb));
  r.add("quox2", "big_read_mb_per_s", setup.big_mb / (big / 1000));

  std::string big_file = setup.big_dir + "/QUOX02.DAT";
  time_command_ms({setup.wc, "-l", big_file},
                  setup.output_file);  // the same warm page cache as quox2 had
  std::vector<double> wc;
  for (int i = 0; i < o.opens; ++i)
    wc.push_back(time_command_ms({setup.wc, "-l", big_file}, setup.output_file));
  r.add("less", "big_read_mb_per_s", setup.big_mb / (median(wc) / 1000));

  // The same with a third of the lines longer than a piece.
  double mixed_small = open_median_ms(o, setup.mixed_small_dir, setup);
  double mixed_big = open_median_ms(o, setup.mixed_big_dir, setup);
  r.add("quox2", "mixed_open_small_ms", mixed_small);
  r.add("quox2", "mixed_open_big_ms", mixed_big);
  r.add("quox2", "mixed_ms_per_mb_small",
        (mixed_small - bundled) / (setup.mixed_small_mb - setup.bundled_mb));
  r.add("quox2", "mixed_ms_per_mb_big",
        (mixed_big - bundled) / (setup.mixed_big_mb - setup.bundled_mb));
  double speed = setup.mixed_big_mb / (mixed_big / 1000);
  r.add("quox2", "mixed_read_mb_per_s", speed);
  r.add("quox2", "mixed_read_vs_grep", speed);
  std::string mixed_file = setup.mixed_big_dir + "/QUOX02.DAT";
  // grep counts the separator lines, a byte at a line's start.
  const std::vector<std::vector<std::string>> commands = {
      {setup.wc, "-l", mixed_file}, {setup.grep, "-c", "-a", "^\xED", mixed_file}};
  for (size_t c = 0; c < commands.size(); ++c) {
    time_command_ms(commands[c], setup.output_file);
    std::vector<double> ms;
    for (int i = 0; i < o.opens; ++i) ms.push_back(time_command_ms(commands[c], setup.output_file));
    r.add("less", c == 0 ? "mixed_read_mb_per_s" : "mixed_read_vs_grep",
          setup.mixed_big_mb / (median(ms) / 1000));
  }
}

void run_crowd(const Setup& setup, const Options& o, int run, Results& r) {
  Quox2Reader quox2(o.quox2, setup.issue_dir, kLongEntry, setup.long_lines);
  LessReader less(setup.less, setup.less_file, setup.long_lines);
  for (const Reader* reader :
       {static_cast<const Reader*>(&quox2), static_cast<const Reader*>(&less)}) {
    log("run " + std::to_string(run) + ": " + std::to_string(o.readers) + " " + reader->name() +
        " readers");
    Crowd c =
        measure_crowd(*reader, o.readers, o.idle_seconds, std::chrono::milliseconds(o.quiet_ms));
    r.add(reader->name(), "crowd_idle_cpu", c.idle.cpu_ns_per_s / 1000);
    r.add(reader->name(), "crowd_idle_wakeups", c.idle.wakeups_per_s);
    r.add(reader->name(), "crowd_median_ms", median(c.step_ms));
    r.add(reader->name(), "crowd_p99_ms", percentile(c.step_ms, 99));
  }
  for (const Reader* reader :
       {static_cast<const Reader*>(&quox2), static_cast<const Reader*>(&less)}) {
    log("run " + std::to_string(run) + ": " + std::to_string(o.memory_readers) + " " +
        reader->name() + " readers' memory");
    CrowdMemory m =
        measure_crowd_memory(*reader, o.memory_readers, std::chrono::milliseconds(o.quiet_ms));
    r.add(reader->name(), "crowd_pss_ready_mib", m.ready_kib / 1024);
    r.add(reader->name(), "crowd_pss_open_mib", m.open_kib / 1024);
    r.add(reader->name(), "crowd_pss_closed_mib", m.closed_kib / 1024);
    r.add(reader->name(), "crowd_pss_closed_kib_each", m.closed_kib / o.memory_readers);
  }
}

// --- the report ---------------------------------------------------------------------

std::string header(const Setup& setup, const Options& o, const Notes& notes) {
  utsname u{};
  uname(&u);
  std::ostringstream h;
  std::string commit = first_line_of("git -C " + testkit::shell_quoted(QUOX2_SOURCE_DIR) +
                                     " rev-parse --short HEAD 2>/dev/null");
  char date[32];
  std::time_t now = std::time(nullptr);
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
  h << "- Measured " << date << ".\n- Machine: " << sysconf(_SC_NPROCESSORS_ONLN) << " CPUs, "
    << cpu_model() << ", Linux " << u.release << ", "
    << first_line_of(testkit::shell_quoted(setup.less) + " --version") << ".\n"
    << "- quox2: " << o.quox2 << ", built from the tree at commit "
    << (commit.empty() ? "(unknown)" : commit) << ".\n- " << o.runs
    << " runs; each figure is the median over the runs, with the smallest and the "
    << "largest in brackets. Per run: " << o.line_steps << " line steps, " << o.page_steps
    << " page steps, " << o.idle_seconds << " s idle";
  if (o.crowd) h << ", " << o.readers << " readers at once";
  if (o.opening)
    h << ", " << o.opens << " opens each of the last article of the bundled issue ("
      << mb(setup.bundled_mb, 2) << " MB), a " << mb(setup.small_mb, 1) << " MB and a "
      << mb(setup.big_mb, 1) << " MB data file (MB = 10^6 bytes), and a "
      << mb(setup.mixed_small_mb, 1) << " MB and a " << mb(setup.mixed_big_mb, 1)
      << " MB one with a third of their lines over 78 characters";
  if (o.crowd) h << ", the memory of " << o.memory_readers << " readers at once";
  if (!setup.tmux.empty()) h << ", " << kExtraSteps << " line steps inside tmux";
  if (!setup.strace.empty()) h << ", " << kExtraSteps << " line steps under strace";
  h << ".\n- The Down key as each program asked for it: quox2 "
    << (notes.quox2_application_keys ? "ESC O B (application mode)" : "ESC [ B (normal mode)")
    << ", less "
    << (notes.less_application_keys ? "ESC O B (application mode)" : "ESC [ B (normal mode)")
    << ". Quiet gap ending a response: " << o.quiet_ms << " ms.\n";
  for (const auto& [program, calls] : notes.system_calls)
    h << "- System calls per line step of " << program << " (strace -f -c, last run): " << calls
      << ".\n";
  if (notes.idle_bytes > 0)
    h << "- Warning: " << notes.idle_bytes << " bytes were written while the programs sat idle.\n";
  return h.str();
}

void update_readme(const std::string& path, const std::string& results) {
  const std::string begin = "<!-- results:begin -->", end = "<!-- results:end -->";
  std::string text = read_file(path);
  size_t from = text.find(begin), to = text.find(end);
  if (from == std::string::npos || to == std::string::npos || to < from)
    throw std::runtime_error(path + " has no " + begin + " ... " + end + " block");
  text.replace(from + begin.size(), to - from - begin.size(), "\n" + results);
  std::ofstream(path, std::ios::binary) << text;
}

int run(int argc, char** argv) {
  Options o = parse(argc, argv);
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;  // three descriptors per pseudo-terminal session
    setrlimit(RLIMIT_NOFILE, &files);
  }
  signal(SIGINT, on_interrupt);
  signal(SIGTERM, on_interrupt);
  signal(SIGHUP, on_interrupt);

  TempDir tmp("quox2bench.");
  Setup setup = prepare(o, tmp);
  Results results;
  Notes notes;
  try {
    for (int run = 1; run <= o.runs; ++run) {
      if (!o.only_full_width) {
        run_side_by_side(setup, o, run, results, notes);
        run_without_margins(setup, o, run, results);
      }
      run_full_width(setup, o, run, results);
      if (!setup.tmux.empty() && !o.only_full_width) run_tmux(setup, o, run, results);
      if (o.opening) run_opening(setup, o, run, results);
      if (o.crowd) run_crowd(setup, o, run, results);
    }
  } catch (...) {
    remove_made();
    throw;
  }
  remove_made();
  std::string report =
      header(setup, o, notes) + "\n" +
      format_table(results, o.readers, o.memory_readers, o.opening ? setup.big_mb : o.big_mb);
  std::cout << report << std::flush;
  if (!o.readme.empty()) update_readme(o.readme, report);
  return 0;
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  try {
    return bench::run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "quox2_bench: " << e.what() << "\n";
    return 1;
  }
}
