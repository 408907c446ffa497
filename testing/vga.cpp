// SPDX-License-Identifier: GPL-2.0-or-later
#include "testing/vga.h"

namespace testkit {

// Holds the sixteen VGA colours and matches each to the closest of a terminal's fixed colours, 16
// to 255, by trying them all once and keeping the answers in a table.
const int kVgaRgb[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF}};

void fixed_colour_rgb(int index, int rgb[3]) {
  const int kLevels[6] = {0, 95, 135, 175, 215, 255};
  if (index >= 232) {
    rgb[0] = rgb[1] = rgb[2] = 8 + 10 * (index - 232);
    return;
  }
  // Three base-6 digits: index 196 gives 180, so 5, 0, 0 and the colour 255, 0, 0.
  int cube = index - 16;
  rgb[0] = kLevels[cube / 36], rgb[1] = kLevels[cube / 6 % 6], rgb[2] = kLevels[cube % 6];
}

int nearest_fixed_colour(const int want[3]) {
  int best = 16, best_distance = 1 << 30;
  for (int index = 16; index < 256; index++) {
    int rgb[3], distance = 0;
    fixed_colour_rgb(index, rgb);
    for (int i = 0; i < 3; i++) distance += (rgb[i] - want[i]) * (rgb[i] - want[i]);
    // 0xAAAAAA takes grey 248 (168 each, distance 12) over cube entry 145 (175 each, distance 75).
    if (distance < best_distance) best = index, best_distance = distance;
  }
  return best;
}

int vga_fixed_colour(int pc) {
  static const auto table = [] {
    struct {
      int index[16];
    } t{};
    for (int c = 0; c < 16; c++) t.index[c] = nearest_fixed_colour(kVgaRgb[c]);
    return t;
  }();
  return table.index[pc & 15];
}

}  // namespace testkit
