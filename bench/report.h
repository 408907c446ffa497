// SPDX-License-Identifier: GPL-2.0-or-later
// The figures of all runs, and the one table made of them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "bench/stats.h"

namespace bench {

class Results {
 public:
  // One run's value of a figure for "quox2", "less" or "floor" (which the
  // table does not show by itself).
  void add(const std::string& program, const std::string& key, double value);
  bool has(const std::string& program, const std::string& key) const;
  Spread get(const std::string& program, const std::string& key) const;
  // The value the last run added.
  double last(const std::string& program, const std::string& key) const;

 private:
  std::map<std::string, std::vector<double>> values_;
};

// The table in Markdown: a row per figure with quox2, less, their ratio,
// the goal and whether quox2 meets it. `readers` and `memory_readers` name
// the crowds' sizes.
std::string format_table(const Results& results, int readers, int memory_readers, double big_mb);

}  // namespace bench
