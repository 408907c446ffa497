// SPDX-License-Identifier: GPL-2.0-or-later
// Pens and colours: a PC attribute as the terminal's rendition, in PC order
// mapped to the terminal's colours, and the changes of rendition a frame
// writes, only where they change.
#include "platform/terminal/writer/writer_internal.h"

namespace screen_writer {

// PC colour numbers to the terminal's (ANSI order).
const int ansi_of_pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The VGA text palette (black, #0000AA blue, #00AA00 green, #00AAAA cyan,
// #AA0000 red, #AA00AA magenta, #AA5500 brown, #AAAAAA light grey, #555555
// dark grey, then the bright #55/#FF forms) at its nearest entry among the
// 256-colour table's fixed ones: the screen looks as the VGA showed it, on
// dark and light themes alike.
const int vga_in_cube[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                             240, 63, 83, 87, 203, 207, 227, 231};

bool has_colour(const TerminalCaps& caps) {
  return caps.colours >= 8 && !caps.setaf.empty() && !caps.setab.empty();
}

// The rendition for a PC attribute byte (blink is not shown).
Pen pen_for(const TerminalCaps& caps, unsigned char attribute) {
  int fg = attribute & 0x0F, bg = (attribute >> 4) & 0x07;
  Pen p;
  p.known = true;
  p.pc_fg = fg;
  p.pc_bg = bg;
  if (!has_colour(caps)) {
    p.bold = fg & 8;
    p.reverse = bg != 0;
  } else if (caps.colours >= 256) {
    p.fg = vga_in_cube[fg];
    p.bg = vga_in_cube[bg];
  } else if (caps.colours >= 16) {
    p.fg = ansi_of_pc[fg & 7] + (fg & 8);
    p.bg = ansi_of_pc[bg];
  } else {
    p.fg = ansi_of_pc[fg & 7];
    p.bg = ansi_of_pc[bg];
    p.bold = fg & 8;  // bright is bold on eight colours
  }
  return p;
}

// All attributes off: the terminal's default colours, and the normal
// character set where ending the attributes ends it too.
void reset_pen(Frame& f) {
  const TerminalCaps& c = f.w.caps;
  f.out += c.sgr0;
  f.w.pen = Pen{};
  f.w.pen.known = true;
  bool ends_acs = !c.rmacs.empty() && c.sgr0.find(c.rmacs) != std::string::npos;
  if (!ends_acs && !c.smacs.empty()) f.w.pen.acs = -1;
}

void set_pen(Frame& f, const Pen& want, bool acs) {
  WriterState& w = f.w;
  const TerminalCaps& c = w.caps;
  Pen& pen = w.pen;
  if (!pen.known || (pen.bold && !want.bold) || (pen.reverse && !want.reverse)) reset_pen(f);
  if (want.bold && !pen.bold) f.out += c.bold;
  if (want.reverse && !pen.reverse) f.out += c.rev;
  if (want.fg != pen.fg && want.fg >= 0) f.out += w.setaf[want.pc_fg];
  if (want.bg != pen.bg && want.bg >= 0) f.out += w.setab[want.pc_bg];
  int keep_acs = pen.acs;
  pen = want;
  pen.acs = keep_acs;
  if (int(acs) != pen.acs) {
    f.out += acs ? c.smacs : c.rmacs;
    pen.acs = acs;
  }
}

}  // namespace screen_writer
