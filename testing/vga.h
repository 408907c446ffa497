// SPDX-License-Identifier: GPL-2.0-or-later
// What colours a terminal should show for the PC's sixteen: the VGA text
// palette, and on a 256-colour terminal the fixed entry (16-255) nearest to
// each, never the theme's own first sixteen.
#pragma once

namespace testkit {

// The VGA text palette as red, green, blue, by PC colour number (blue is 1, red 4).
extern const int kVgaRgb[16][3];
// PC colour order against ANSI's (red is 1, blue 4), for the eight dark ones.
inline constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The RGB of an xterm 256-colour palette entry from 16: a 6 x 6 x 6 cube,
// then 24 greys from 232.
void fixed_colour_rgb(int index, int rgb[3]);
// The fixed entry nearest to `rgb`, by squared distance; the first of equals.
int nearest_fixed_colour(const int rgb[3]);
// nearest_fixed_colour of each VGA colour, worked out once.
int vga_fixed_colour(int pc);

}  // namespace testkit
