// SPDX-License-Identifier: GPL-2.0-or-later
#include "bench/stats.h"

#include <algorithm>
#include <cmath>

namespace bench {

double percentile(std::vector<double> samples, double p) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  // Nearest rank: the smallest value with at least p % of the samples at or below it.
  double rank = std::ceil(p / 100.0 * double(samples.size()));
  // Ten samples at p = 95 give rank ceil(9.5) = 10, index 9. Rank 0, from p = 0, must not wrap
  // below zero.
  size_t index = rank < 1 ? 0 : size_t(rank) - 1;
  return samples[std::min(index, samples.size() - 1)];
}

double median(const std::vector<double>& samples) {
  if (samples.empty()) return 0;
  std::vector<double> sorted = samples;
  std::sort(sorted.begin(), sorted.end());
  size_t n = sorted.size();
  return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

Spread spread(const std::vector<double>& per_run) {
  Spread s;
  s.runs = int(per_run.size());
  if (per_run.empty()) return s;
  s.median = median(per_run);
  s.min = *std::min_element(per_run.begin(), per_run.end());
  s.max = *std::max_element(per_run.begin(), per_run.end());
  return s;
}

}  // namespace bench
