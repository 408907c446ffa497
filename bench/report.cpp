// SPDX-License-Identifier: GPL-2.0-or-later
#include "bench/report.h"

#include <cstdio>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace bench {

// Collects the figures of all runs and prints them as one Markdown table. Each value is appended
// to a list under "program/key", and get reduces such a list to a Spread when it is asked for.
// format_table asks rows() for the rows in their printed order, fetches both programs' spreads by
// the row's key and lets the row's own function judge the goal. All values have to be added before
// the table is made, because rows() already reads some of them to set the limits of other rows.
void Results::add(const std::string& program, const std::string& key, double value) {
  values_[program + "/" + key].push_back(value);
}

// Looks without creating an entry, so asking about a figure does not make it exist. The table
// relies on this to tell a figure that was not measured from one that came out as 0.
bool Results::has(const std::string& program, const std::string& key) const {
  return values_.count(program + "/" + key) > 0;
}

// A key that was never added gives a default Spread instead of an error. The goal functions below
// test runs against 0 before they use a median.
Spread Results::get(const std::string& program, const std::string& key) const {
  auto it = values_.find(program + "/" + key);
  return it == values_.end() ? Spread{} : spread(it->second);
}

// Gives 0 for a key that was never added, which looks the same as a measured 0; ask has() first
// where the difference matters.
double Results::last(const std::string& program, const std::string& key) const {
  auto it = values_.find(program + "/" + key);
  return it == values_.end() || it->second.empty() ? 0 : it->second.back();
}

namespace {

// One line of the table. `goal` is only the text printed, while `met` does the judging, so a
// changed limit has to be changed in both. The rows are filled in by position: the order of the
// fields matters, and a row that leaves out the last one gets a ratio.
struct Row {
  std::string label;
  std::string key;
  int decimals;
  std::string goal;
  // Whether quox2's figures meet the goal; nothing when there is none.
  std::function<std::optional<bool>(const Spread& q, const Spread& l)> met;
  // Whether quox2 / less says anything: not where both columns show one
  // figure, or where the figures may be about nothing either way.
  bool ratio = true;
};

// Prints with a fixed count of decimals, so a column's figures line up in precision: 875 with one
// decimal is "875.0", and with none "875".
std::string number(double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

std::string cell(const Results& r, const std::string& program, const Row& row) {
  if (!r.has(program, row.key)) return "—";
  Spread s = r.get(program, row.key);
  if (s.runs == 1) return number(s.median, row.decimals);
  return number(s.median, row.decimals) + " (" + number(s.min, row.decimals) + "–" +
         number(s.max, row.decimals) + ")";
}

// Needs both programs' figures, and gives no verdict when either is absent. Equality meets the
// goal: with a factor of 1.5 and a median of 2000 for less, quox2 passes up to and including 3000.
std::optional<bool> at_most_times(const Spread& q, const Spread& l, double factor) {
  if (l.runs == 0 || q.runs == 0) return std::nullopt;
  return q.median <= factor * l.median;
}

// Builds every row the table could have, whether measured or not; format_table drops the empty
// ones. The order here is the order printed. The results are needed for goals that depend on
// another figure than the row's own.
std::vector<Row> rows(const Results& r, int readers, int memory_readers, double big_mb) {
  // These helpers each make a `met` function. The inner lambdas capture by value because they live
  // on in the returned rows, long after the helper's parameters are gone.
  auto times = [](double factor) {
    return [factor](const Spread& q, const Spread& l) { return at_most_times(q, l, factor); };
  };
  // An absolute limit: less is ignored, so the goal is judged even where less has no figure.
  auto at_most = [](double limit) {
    return [limit](const Spread& q, const Spread&) -> std::optional<bool> {
      if (q.runs == 0) return std::nullopt;
      return q.median <= limit;
    };
  };
  // For rows that only inform: no verdict, so the last column stays blank.
  auto none = [](const Spread&, const Spread&) -> std::optional<bool> { return std::nullopt; };
  // Both ends count as met: a target of 875 with a tolerance of 1 accepts 874 to 876.
  auto within = [](double target, double tolerance) {
    return [target, tolerance](const Spread& q, const Spread&) -> std::optional<bool> {
      if (q.runs == 0) return std::nullopt;
      return q.median >= target - tolerance && q.median <= target + tolerance;
    };
  };
  // Compares quox2 with itself on the smaller file, not with less. If the small file costs 4 ms
  // per MB, the big one may cost up to 5.
  auto linear = [](const Spread& small) {
    // A file ten times as large may cost less per MB, never much more.
    return [small](const Spread& q, const Spread&) -> std::optional<bool> {
      // Without the small file's figure there is nothing to compare with, so no verdict is given.
      if (q.runs == 0 || small.runs == 0) return std::nullopt;
      return q.median <= 1.25 * small.median;
    };
  };
  // For figures where more is better, so the comparison runs the other way than in at_most_times.
  // With a factor of 0.3 and 2000 MB/s in the less column, quox2 needs at least 600.
  auto speed_of = [](double factor) {
    return [factor](const Spread& q, const Spread& l) -> std::optional<bool> {
      if (q.runs == 0 || l.runs == 0) return std::nullopt;
      return q.median >= factor * l.median;
    };
  };
  // A row's function is handed only the spreads of its own key, so baselines kept under other keys
  // are fetched here and captured.
  Spread mixed_per_mb_small = r.get("quox2", "mixed_ms_per_mb_small");
  std::string memory_crowd = std::to_string(memory_readers) + " readers";
  // Used twice in the crowd's p99 row, for the printed goal and for the limit: a median of 0.150
  // prints "≤ 2 × single-reader p99 (0.300)" and judges against 0.300.
  Spread single_p99 = r.get("quox2", "line_p99_ms");
  Spread per_mb_small = r.get("quox2", "open_ms_per_mb_small");
  // The crowd's size appears in the label but not in the key. Values from crowds of different
  // sizes added to one Results would therefore be pooled into one spread.
  std::string crowd = std::to_string(readers) + " readers";
  std::string big = number(big_mb, 0) + " MB";
  const std::string nm = "no margins (xterm-256color, DECRQM unanswered): ",
                    lx = "no margins (TERM=linux): ";
  // Each key has to match the one passed to Results::add letter for letter. A mismatch raises no
  // error: the row finds no figure and is silently left out of the table.
  std::vector<Row> all = {
      {"line step latency, median (ms)", "line_median_ms", 3, "≤ 1.0 × less", times(1.0)},
      {"line step latency, p99 (ms)", "line_p99_ms", 3, "≤ 1.0 × less", times(1.0)},
      {"page step latency, median (ms)", "page_median_ms", 3, "≤ 1.0 × less", times(1.0)},
      {"page step latency, p99 (ms)", "page_p99_ms", 3, "≤ 1.0 × less", times(1.0)},
      {"bytes per line step", "line_bytes", 0, "≤ 200", at_most(200)},
      {"bytes per page step", "page_bytes", 0, "—", none},
      {"CPU per line step (µs)", "line_cpu_us", 1, "≤ 1.0 × less", times(1.0)},
      {"CPU per page step (µs)", "page_cpu_us", 1, "≤ 1.0 × less", times(1.0)},
      {"system calls per line step (strace -f -c)", "line_syscalls", 2, "≤ 3", at_most(3)},
      {"inside tmux: bytes tmux sends on per line step", "tmux_line_bytes", 0, "≤ 300",
       at_most(300)},
      {"inside tmux: line step latency, median (ms)", "tmux_line_ms", 3, "—", none},
      {"inside tmux: line step latency, p99 (ms)", "tmux_line_p99_ms", 3, "—", none},
      {"inside tmux: CPU per line step, the program (µs)", "tmux_line_cpu_us", 1, "—", none},
      {"inside tmux: CPU per line step, the tmux server (µs)", "tmux_server_cpu_us", 1, "—", none},
      {"inside tmux: system calls per line step, the program", "tmux_line_syscalls", 2, "—", none},
      {nm + "line step latency, median (ms)", "nomargins_line_ms", 3, "≤ 1.0 × less", times(1.0)},
      {nm + "line step latency, p99 (ms)", "nomargins_line_p99_ms", 3, "—", none},
      {nm + "bytes per line step", "nomargins_line_bytes", 0, "≤ 200", at_most(200)},
      {nm + "CPU per line step (µs)", "nomargins_line_cpu_us", 1, "≤ 1.0 × less", times(1.0)},
      {nm + "the floor (a program that only reads each key and writes quox2's bytes): "
            "latency, median (ms)",
       "nomargins_floor_line_ms", 3, "—", none, false},
      {nm + "line step latency beyond the floor, median (ms)", "nomargins_above_floor_line_ms", 3,
       "—", none, false},
      {nm + "the floor: CPU per line step (µs)", "nomargins_floor_line_cpu_us", 1, "—", none,
       false},
      {nm + "CPU per line step beyond the floor (µs)", "nomargins_above_floor_line_cpu_us", 1, "—",
       none},
      {nm + "system calls per line step", "nomargins_line_syscalls", 2, "≤ 3", at_most(3)},
      {lx + "line step latency, median (ms)", "linux_line_ms", 3, "≤ 1.0 × less", times(1.0)},
      {lx + "line step latency, p99 (ms)", "linux_line_p99_ms", 3, "—", none},
      {lx + "bytes per line step", "linux_line_bytes", 0, "—", none},
      {lx + "CPU per line step (µs)", "linux_line_cpu_us", 1, "≤ 1.0 × less", times(1.0)},
      {lx + "the floor (a program that only reads each key and writes quox2's bytes): "
            "latency, median (ms)",
       "linux_floor_line_ms", 3, "—", none, false},
      {lx + "line step latency beyond the floor, median (ms)", "linux_above_floor_line_ms", 3, "—",
       none, false},
      {lx + "the floor: CPU per line step (µs)", "linux_floor_line_cpu_us", 1, "—", none, false},
      {lx + "CPU per line step beyond the floor (µs)", "linux_above_floor_line_cpu_us", 1, "—",
       none},
      {lx + "system calls per line step", "linux_line_syscalls", 2, "≤ 3", at_most(3)},
  };
  // The article of full-width lines, in each of its three terminals, each
  // program on a CPU of its own and then all on one.
  const std::pair<std::string, std::string> full[] = {
      {"full_nomargins", "full-width lines, no margins (xterm-256color, DECRQM unanswered): "},
      {"full_linux", "full-width lines, no margins (TERM=linux): "},
      {"full_margins", "full-width lines, margins (xterm-256color, DECRQM answered): "},
      {"full1_nomargins",
       "full-width lines, one CPU, no margins (xterm-256color, DECRQM unanswered): "},
      {"full1_linux", "full-width lines, one CPU, no margins (TERM=linux): "},
      {"full1_margins", "full-width lines, one CPU, margins (xterm-256color, DECRQM answered): "}};
  // Keys are put together from a prefix and a suffix, so "full1_linux" and "_line_ms" give
  // "full1_linux_line_ms"; whoever adds the values has to form the same names. Each of the six
  // surroundings adds nine rows.
  for (const auto& [key, label] : full) {
    // The byte limit here is 230, not the 200 of the ordinary article's rows above. The twin's row
    // is already a ratio of two quox2 medians, so it gets no ratio of its own.
    std::vector<Row> more = {
        {label + "line step latency, median (ms)", key + "_line_ms", 3, "≤ 1.0 × less", times(1.0)},
        {label + "line step latency, p99 (ms)", key + "_line_p99_ms", 3, "—", none},
        {label + "a second quox2 beside the first: its latency median / the first's",
         key + "_twin_line_ratio", 3, "—", none, false},
        {label + "bytes per line step", key + "_line_bytes", 0, "≤ 230", at_most(230)},
        {label + "CPU per line step (µs)", key + "_line_cpu_us", 1, "≤ 1.0 × less", times(1.0)},
        {label + "the floor: latency, median (ms)", key + "_floor_line_ms", 3, "—", none, false},
        {label + "line step latency beyond the floor, median (ms)", key + "_above_floor_line_ms", 3,
         "—", none, false},
        {label + "CPU per line step beyond the floor (µs)", key + "_above_floor_line_cpu_us", 1,
         "—", none},
        {label + "system calls per line step", key + "_line_syscalls", 2, "≤ 3", at_most(3)}};
    all.insert(all.end(), more.begin(), more.end());
  }
  // Kept apart from the first list so that the full-width rows are printed between the two. The
  // idle goals say 0 but leave a little room: one wake-up in a window of 10 s is 0.1 per s and
  // just passes, while one in 5 s is 0.2 and does not.
  std::vector<Row> rest = {
      {"menu: bytes per highlight move (Down, entry 0 → 1)", "menu_move_bytes", 0, "≤ 110",
       at_most(110)},
      {"menu: Tab, key → the list back after the 25 frames of the reveal (ms)", "reveal_ms", 1,
       "875 ± 1", within(875, 1)},
      {"menu: Tab, beyond the 25 × 35 ms (ms)", "reveal_drift_ms", 1, "—", none},
      {"viewer: button held on the down arrow, time between line steps (ms)", "held_step_ms", 2,
       "35 ± 1", within(35, 1)},
      {"idle in the menu (less: its file): CPU (µs per s)", "idle_menu_cpu", 1, "0, as less",
       at_most(1)},
      {"idle in the menu (less: its file): wake-ups per s", "idle_menu_wakeups", 2,
       "0, as less (≤ 1 in the window)", at_most(0.1)},
      {"idle in the viewer (less: its file): CPU (µs per s)", "idle_viewer_cpu", 1, "0, as less",
       at_most(1)},
      {"idle in the viewer (less: its file): wake-ups per s", "idle_viewer_wakeups", 2,
       "0, as less (≤ 1 in the window)", at_most(0.1)},
      {"memory: VmRSS once ready (KiB)", "rss_kib", 0, "≤ 1.5 × less", times(1.5)},
      {"memory: Pss once ready (KiB)", "pss_kib", 0, "—", none},
      {"start-up: spawn → banner (less: its first screen) (ms)", "start_first_ms", 2, "—", none},
      {"start-up: spawn → menu (less: its first screen) (ms)", "start_ready_ms", 2, "—", none},
      {"start-up: banner → menu (ms)", "banner_to_menu_ms", 2, "the 700 ms pause + overhead", none},
      {"start-up: overhead beyond the 700 ms pause (ms)", "startup_overhead_ms", 2, "≤ 10",
       at_most(10)},
      {crowd + ", idle: total CPU (µs per s)", "crowd_idle_cpu", 1, "~ 0 (≤ 1000)", at_most(1000)},
      {crowd + ", idle: total wake-ups per s", "crowd_idle_wakeups", 2, "~ 0 (≤ 1)", at_most(1)},
      {crowd + ": line step latency, median (ms)", "crowd_median_ms", 3, "—", none},
      {crowd + ": line step latency, p99 (ms)", "crowd_p99_ms", 3,
       "≤ 2 × single-reader p99 (" + number(2 * single_p99.median, 3) + ")",
       at_most(2 * single_p99.median)},
      {memory_crowd + ", ready (quox2: the menu): Pss summed (MiB)", "crowd_pss_ready_mib", 1,
       "≤ 1.0 × less", times(1.0)},
      {memory_crowd + ", showing the article: Pss summed (MiB)", "crowd_pss_open_mib", 1,
       "≤ 1.0 × less", times(1.0)},
      {memory_crowd + ", the article closed again (quox2: the menu): Pss summed (MiB)",
       "crowd_pss_closed_mib", 1, "≤ 1.0 × less", times(1.0)},
      {memory_crowd + ", the article closed again: Pss per reader (KiB)",
       "crowd_pss_closed_kib_each", 0, "—", none},
      {"open: bundled issue's last article (ms)", "open_bundled_ms", 2, "—", none},
      {"open: last article of a 10 MB file (ms)", "open_small_ms", 2, "—", none},
      {"open: last article of a " + big + " file (ms)", "open_big_ms", 1, "—", none},
      {"open: cost per MB beyond the bundled open, 10 MB file (ms)", "open_ms_per_mb_small", 3, "—",
       none},
      {"open: cost per MB beyond the bundled open, " + big + " file (ms)", "open_ms_per_mb_big", 3,
       "linear: ≤ 1.25 × the 10 MB figure", linear(per_mb_small)},
      {"open: " + big + " file, read speed (MB/s; less column: wc -l)", "big_read_mb_per_s", 0,
       "≥ 0.3 × wc -l", speed_of(0.3)},
      {"open, a third of the lines long: last article of a 10 MB file (ms)", "mixed_open_small_ms",
       2, "—", none},
      {"open, a third of the lines long: last article of a " + big + " file (ms)",
       "mixed_open_big_ms", 1, "—", none},
      {"open, a third of the lines long: cost per MB, 10 MB file (ms)", "mixed_ms_per_mb_small", 3,
       "—", none},
      {"open, a third of the lines long: cost per MB, " + big + " file (ms)", "mixed_ms_per_mb_big",
       3, "linear: ≤ 1.25 × the 10 MB figure", linear(mixed_per_mb_small)},
      {"open, a third of the lines long: " + big + " file, read speed (MB/s; less column: wc -l)",
       "mixed_read_mb_per_s", 0, "≥ 0.3 × wc -l", speed_of(0.3)},
      {"open, a third of the lines long: " + big + " file, read speed (MB/s; less column: grep -c)",
       "mixed_read_vs_grep", 0, "—", none},
  };
  all.insert(all.end(), rest.begin(), rest.end());
  return all;
}

}  // namespace

// Writes the header and then one line per row that has a figure. Labels and goals go in as they
// are, so a vertical bar in one of them would split its cell.
std::string format_table(const Results& results, int readers, int memory_readers, double big_mb) {
  std::string out =
      "| row | quox2 | less | quox2 / less | goal for quox2 | met |\n"
      "| --- | --- | --- | --- | --- | --- |\n";
  for (const Row& row : rows(results, readers, memory_readers, big_mb)) {
    // A figure that neither program has gives no line, so a benchmark that ran only some scenarios
    // prints a shorter table. One program's figure is enough to keep the row; the other column
    // then shows a dash.
    if (!results.has("quox2", row.key) && !results.has("less", row.key)) continue;
    Spread q = results.get("quox2", row.key), l = results.get("less", row.key);
    // Medians of 0.300 and 0.400 give "0.75". The test for a median above 0 prevents a division by
    // zero, which idle figures for less can otherwise bring about.
    std::string ratio = row.ratio && q.runs > 0 && l.runs > 0 && l.median > 0
                            ? number(q.median / l.median, 2)
                            : "—";
    std::optional<bool> met = row.met(q, l);
    // Three outcomes: blank when there is no goal or a figure it needs is absent, otherwise yes or
    // a bold no.
    std::string verdict = !met ? "" : *met ? "yes" : "**no**";
    out += "| " + row.label + " | " + cell(results, "quox2", row) + " | " +
           cell(results, "less", row) + " | " + ratio + " | " + row.goal + " | " + verdict + " |\n";
  }
  return out;
}

}  // namespace bench
