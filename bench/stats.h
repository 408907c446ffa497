// SPDX-License-Identifier: GPL-2.0-or-later
// Order statistics over samples, and the spread of one figure over runs.
#pragma once

#include <vector>

namespace bench {

// Nearest-rank percentile (p in 0..100) of the samples; 0 for none.
double percentile(std::vector<double> samples, double p);
double median(const std::vector<double>& samples);

// A figure over several runs: each run gives one value.
struct Spread {
  double median = 0, min = 0, max = 0;
  int runs = 0;
};
Spread spread(const std::vector<double>& per_run);

}  // namespace bench
