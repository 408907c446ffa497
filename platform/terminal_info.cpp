// What kind of terminal the program runs on, read once from the descriptors,
// TERM, terminfo and the locale. Nothing is written to the terminal here.
#include <langinfo.h>
#include <term.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "platform/input_decoder.h"
#include "platform/terminal.h"
#include "platform/terminfo_check.h"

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

bool has_string(const char* capname) {
  return !terminal_string(capname).empty();
}

TerminalInfo look() {
  TerminalInfo info{};
  std::setlocale(LC_ALL, "");
  info.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  decoder_set_utf8(info.utf8);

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
      info.why_not = std::string("the terminal type '") + term + "' is unknown to terminfo";
    } else if (tigetflag("hc") > 0 || tigetflag("gn") > 0 || !has_string("cup") ||
               !terminfo_params_safe(terminal_string("cup"), 2)) {
      // (A cup that cannot be formatted safely is as good as none.)
      info.why_not = std::string("the terminal type '") + term + "' cannot place the cursor";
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
  info.mouse = has_string("kmous");
  info.xterm = std::strncmp(term, "xterm", 5) == 0;
  for (const KeyString& k : key_strings) {
    std::string s = terminal_string(k.capname);
    if (s.size() > 1 || (s.size() == 1 && s[0] == 0x7F)) decoder_add_key_string(s.c_str(), k.code);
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

bool terminfo_load(const char* term, int fd) {
  int error = 0;
  if (setupterm(term, fd, &error) != 0) {
    terminfo_free();
    return false;
  }
  return true;
}

void terminfo_free() {
  if (cur_term != nullptr) del_curterm(set_curterm(nullptr));
}
