// SPDX-License-Identifier: GPL-2.0-or-later
// What kind of terminal the program runs on, read once from the descriptors,
// TERM, terminfo and the locale, and the screen writer's capabilities from
// terminfo. Nothing is written to the terminal here.
#include <langinfo.h>
#include <sys/mman.h>
#include <term.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/terminal/terminfo/terminfo.h"

namespace {

// The terminal's own key strings, so keys work whatever the terminal sends.
struct KeyString {
  const char* capname;
  uint16_t code;
};
// (PC key codes by number, as in the decoder's table.)
const KeyString key_strings[] = {
    {"kcuu1", 0x4800},
    {"kcud1", 0x5000},
    {"kcub1", 0x4B00},
    {"kcuf1", 0x4D00},  // arrows
    {"khome", 0x4700},
    {"kend", 0x4F00},
    {"kpp", 0x4900},
    {"knp", 0x5100},  // home, end, pages
    {"kich1", 0x5200},
    {"kdch1", 0x5300},
    {"kcbt", 0x0F00},
    {"kbs", 0x0E08},  // ins, del, back
                      // tab, bs
    {"kf1", 0x3B00},
    {"kf2", 0x3C00},
    {"kf3", 0x3D00},
    {"kf4", 0x3E00},
    {"kf5", 0x3F00},
    {"kf6", 0x4000},
    {"kf7", 0x4100},
    {"kf8", 0x4200},
    {"kf9", 0x4300},
    {"kf10", 0x4400},
    {"kf11", 0x8500},
    {"kf12", 0x8600},
};

bool flag(const char* capname) {
  return tigetflag(const_cast<char*>(capname)) > 0;
}

bool has_string(const char* capname) {
  return !terminal_string(capname).empty();
}

}  // namespace

// TERM comes from outside (an ssh client sets it): quoted in a message, no
// byte of it may act on the terminal. Controls show as less shows them
// (^[ for Esc), and bytes past ASCII by their value: one of them may be a
// control in a UTF-8 terminal.
std::string visible(const char* text) {
  std::string out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
    if (*p >= 0x20 && *p < 0x7F) {
      out += char(*p);
    } else if (*p < 0x20 || *p == 0x7F) {
      out += '^';
      out += char(*p ^ 0x40);
    } else {
      const char* digits = "0123456789abcdef";
      out += "\\x";
      out += digits[*p >> 4];
      out += digits[*p & 15];
    }
  }
  return out;
}

namespace {

TerminalInfo look() {
  TerminalInfo info{};
  std::setlocale(LC_ALL, "");
  info.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  info.input.utf8 = info.utf8;

  const char* term = std::getenv("TERM");
  if (!isatty(STDIN_FILENO)) {
    info.why_not = "standard input is not a terminal";
  } else if (!isatty(STDOUT_FILENO)) {
    info.why_not = "standard output is not a terminal";
  } else if (term == nullptr || *term == '\0') {
    info.why_not = "TERM is not set, so the terminal type is unknown";
  } else {
    int error = 0;
    if (setupterm(term, STDOUT_FILENO, &error) != 0) {
      del_curterm(set_curterm(nullptr));
      info.why_not = "the terminal type '" + visible(term) + "' is unknown to terminfo";
    } else if (tigetflag("hc") > 0 || tigetflag("gn") > 0 || !has_string("cup") ||
               !terminfo_params_safe(terminal_string("cup"), 2)) {
      // (A cup that cannot be formatted safely is as good as none.)
      info.why_not = "the terminal type '" + visible(term) + "' cannot place the cursor";
      del_curterm(set_curterm(nullptr));
    }
  }
  info.usable = info.why_not.empty();
  if (!info.usable) return info;

  info.clear_screen_text = terminal_string("clear");
  info.hide_cursor = terminal_string("civis");
  info.show_cursor = terminal_string("cnorm");
  int colours = tigetnum("colors");
  info.colours = colours > 0 ? colours : 0;
  // GNU screen, with mouse reporting asked for, holds a lone Esc back until
  // the next key and sends both at once, so Esc would read as Alt and the
  // exit box could not be left: there the reader asks for no mouse.
  info.mouse = has_string("kmous") && multiplexer_of(term, std::getenv("TMUX"),
                                                     std::getenv("STY")) != Multiplexer::kGnuScreen;
  info.xterm = std::strncmp(term, "xterm", 5) == 0;
  for (const KeyString& k : key_strings) {
    std::string s = terminal_string(k.capname);
    if (s.size() > 1 || (s.size() == 1 && s[0] == 0x7F))
      decoder_add_key_string(info.input, s.c_str(), k.code);
  }
  // Everything needed is copied out; the screen loads its own description.
  del_curterm(set_curterm(nullptr));
  return info;
}

}  // namespace

const TerminalInfo& terminal_info() {
  static const TerminalInfo info = look();
  return info;
}

int terminal_number(const char* capname) {
  if (cur_term == nullptr) return -1;
  int n = tigetnum(const_cast<char*>(capname));
  return n >= 0 ? n : -1;
}

std::string terminal_string(const char* capname) {
  if (cur_term == nullptr) return "";
  char* s = tigetstr(const_cast<char*>(capname));
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return "";
  // Padding ($<5>) is a delay for hardware terminals, written only through
  // tputs; these strings are written as they stand, so it goes.
  std::string text = s;
  for (std::size_t at = text.find("$<"); at != std::string::npos; at = text.find("$<", at)) {
    std::size_t end = text.find('>', at);
    if (end == std::string::npos) break;
    text.erase(at, end - at + 1);
  }
  return text;
}

namespace {

// Reading a terminal's entry, ncurses goes through buffers of some tens of
// KiB on the stack, and the pages it touched would stay with every reader
// for its whole run. Below the caller's frame they hold nothing any more:
// they go back to the system (a later call deep enough gets fresh ones).
void give_back_stack_below(const char* frame) {
  std::FILE* maps = std::fopen("/proc/self/maps", "re");
  if (maps == nullptr) return;
  char line[512];
  unsigned long start = 0, end = 0;
  while (std::fgets(line, sizeof line, maps) != nullptr)
    if (std::strstr(line, "[stack]") != nullptr) std::sscanf(line, "%lx-%lx", &start, &end);
  std::fclose(maps);
  uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  uintptr_t here = reinterpret_cast<uintptr_t>(frame);
  // Only on the main thread's stack, and a page short of the frame: the
  // frames of this function and of madvise itself lie there.
  if (here < start || here >= end) return;
  uintptr_t limit = (here & ~(page - 1)) - 2 * page;
  if (limit > start) madvise(reinterpret_cast<void*>(start), limit - start, MADV_DONTNEED);
}

std::string loaded_name;  // the name the entry loaded now was read for

}  // namespace

bool terminfo_load(const char* term, int fd) {
  char frame = 0;
  int error = 0;
  terminfo_free();  // a new entry does not free the one before
  errno = 0;
  int status = setupterm(term, fd, &error);
  if (term == nullptr) term = std::getenv("TERM");
  loaded_name = status == 0 && term != nullptr ? term : "";
  int why = errno;
  give_back_stack_below(&frame);
  if (status != 0) {
    terminfo_free();
    errno = why;
    return false;
  }
  return true;
}

void terminfo_free() {
  loaded_name.clear();
  if (cur_term != nullptr) del_curterm(set_curterm(nullptr));
}

Multiplexer multiplexer_of(const char* term, const char* tmux, const char* sty) {
  if (term == nullptr) return Multiplexer::kNone;
  if (std::strncmp(term, "tmux", 4) == 0) return Multiplexer::kTmux;
  if (std::strncmp(term, "screen", 6) != 0) return Multiplexer::kNone;
  bool in_tmux = tmux != nullptr && *tmux != '\0', in_screen = sty != nullptr && *sty != '\0';
  if (in_screen) return Multiplexer::kGnuScreen;  // screen's own TERM, even inside tmux
  return in_tmux ? Multiplexer::kTmux : Multiplexer::kNone;
}

bool erases_in_current_background(const char* term, const char* tmux, const char* sty) {
  return multiplexer_of(term, tmux, sty) == Multiplexer::kTmux;
}

TerminalCaps caps_from_terminfo(bool utf8, int rows, int cols, bool newline_is_down) {
  TerminalCaps c;
  c.rows = rows;
  c.cols = cols;
  c.utf8 = utf8;
  int colours = tigetnum(const_cast<char*>("colors"));
  c.colours = colours > 0 ? colours : 0;
  c.bce = flag("bce") || erases_in_current_background(loaded_name.c_str(), std::getenv("TMUX"),
                                                      std::getenv("STY"));
  c.am = flag("am");
  c.xenl = flag("xenl");
  struct {
    std::string* to;
    const char* capname;
  } strings[] = {{&c.cup, "cup"},     {&c.hpa, "hpa"},     {&c.vpa, "vpa"},     {&c.cuf, "cuf"},
                 {&c.cub, "cub"},     {&c.cud, "cud"},     {&c.cuu, "cuu"},     {&c.cub1, "cub1"},
                 {&c.cud1, "cud1"},   {&c.cr, "cr"},       {&c.csr, "csr"},     {&c.ind, "ind"},
                 {&c.ri, "ri"},       {&c.cuf1, "cuf1"},   {&c.indn, "indn"},   {&c.rin, "rin"},
                 {&c.sgr0, "sgr0"},   {&c.bold, "bold"},   {&c.rev, "rev"},     {&c.setaf, "setaf"},
                 {&c.setab, "setab"}, {&c.smacs, "smacs"}, {&c.rmacs, "rmacs"}, {&c.ech, "ech"},
                 {&c.civis, "civis"}, {&c.cnorm, "cnorm"}, {&c.clear, "clear"}, {&c.rmam, "rmam"},
                 {&c.smam, "smam"}};
  for (auto& s : strings) *s.to = terminal_string(s.capname);
  // A string that wants its parameters in a form not safe to format (as a
  // string, or more of them than are passed) counts as missing: the writer
  // then does without it, as on a terminal that lacks it.
  struct {
    std::string* cap;
    int params;
  } formatted[] = {{&c.cup, 2}, {&c.csr, 2},  {&c.hpa, 1}, {&c.vpa, 1},   {&c.cuf, 1},
                   {&c.cub, 1}, {&c.cud, 1},  {&c.cuu, 1}, {&c.setaf, 1}, {&c.setab, 1},
                   {&c.ech, 1}, {&c.indn, 1}, {&c.rin, 1}};
  for (auto& f : formatted)
    if (!terminfo_params_safe(*f.cap, f.params)) f.cap->clear();
  if (c.cud1 == "\n" && !newline_is_down) c.cud1.clear();
  // The wrap is turned off only where it can be turned on again.
  if (c.rmam.empty() || c.smam.empty()) c.rmam.clear(), c.smam.clear();
  // Scrolling needs the region and both directions.
  if (c.ind.empty() || c.ri.empty()) c.csr.clear();
  std::string pairs = terminal_string("acsc");
  for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
    unsigned char letter = pairs[i], byte = pairs[i + 1];
    // Only printable bytes: a terminfo entry must not make a cell a command.
    if (letter < 128 && byte >= 0x20 && byte < 0x7F) c.acs[letter] = char(byte);
  }
  return c;
}
