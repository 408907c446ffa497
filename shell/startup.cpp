// SPDX-License-Identifier: GPL-2.0-or-later
// Start-up and shutdown: the one option, the help text, the data-file test,
// the banner with the adapter and mouse reports, and the closing screen.
#include <cstdio>
#include <cstring>
#include <string>

#include "menu/menu.h"
#include "platform/console/console.h"
#include "screens/images.h"
#include "shell/shell.h"
#include "viewer/article.h"

const char* const TITLE_LINE =
    "quoxmerindal magazine - full-screen magazine v1.62+ - a quoxmer crew production";
const char* const CREDITS_LINE = "designed by Sk4rab - programmed by Vortex";

namespace {

const char* const dname[] = {
    "requests detection",
    "cga",
    "mcga",
    "ega",
    "64k ega",
    "monochrome ega",
    "ibm 8514",
    "hercules monochrome",
    "at&t 6300 pc",
    "vga",
    "ibm 3270 pc",
};
const int kAdapterNames = sizeof dname / sizeof dname[0];

void write_help() {
  stdout_printf("\n%s", TITLE_LINE);
  stdout_printf("\n%s", CREDITS_LINE);
  stdout_printf("\n\nUsage: QUOX2 [{/?}, {-?}] [{/ascii}, {/ansi}]");
  stdout_printf("\n\ncommand-line arguments:");
  stdout_printf("\n -?, /?  : command line help, list of current options available.");
  stdout_printf("\n /ansi   : screen, ansi type.");
  stdout_printf("\n /ascii  : screen, ascii type, default.");
  stdout_printf(
      "\n\nplease refer to quoxmerindal magazine documentation for detailed instructions.");
}

void lower_case(char* word) {
  for (char* p = word; *p; p++)
    if (*p >= 'A' && *p <= 'Z') *p = char(*p - 'A' + 'a');
}

// A folder as one word of the command the hint gives: as it stands where a
// shell reads it so, else in single quotes (a quote in it as '\'').
std::string command_word(const std::string& folder) {
  const char* const plain =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._+,:@%=-";
  if (!folder.empty() && folder.find_first_not_of(plain) == std::string::npos) return folder;
  std::string word = "'";
  for (char c : folder) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

// Said beside the message, on standard error, so that standard output
// carries the message alone: where `make install` put the issue, if it is
// there and this is not that folder.
void point_to_installed_issue() {
  std::string folder = installed_issue_folder();
  if (folder.empty()) return;
  std::string file = folder + "/" + DATA_FILE_NAME;
  if (!console_is_file(file.c_str()) || console_same_file(DATA_FILE_NAME, file.c_str())) return;
  std::string line = "quox2: the installed issue is in " + folder + "; to read it: cd " +
                     command_word(folder) + " && quox2";
  console_note(line.c_str());
}

void shutdown() {
  HideMouse();
  textcolor(LIGHTGRAY);
  textbackground(BLACK);
  clrscr();
  stdout_printf("%s\n", TITLE_LINE);
  stdout_printf("continuing the fine tradition.");
  _setcursortype(_NORMALCURSOR);
  console_shows(SHOWS_CLOSING);
}

}  // namespace

void Introduction(uint16_t& mouse) {
  int gdriver = 0, gmode = 0;
  REGS regs{};
  stdout_printf("%s\n", TITLE_LINE);
  stdout_printf("%s\n\n", CREDITS_LINE);
  detectgraph(&gdriver, &gmode);
  int errorcode = graphresult();
  if (errorcode == 0 && gdriver >= 0 && gdriver < kAdapterNames)
    stdout_printf("%s graphic card detected.\n", dname[gdriver]);
  regs.ax = 0;
  int86(MOUSE_INTERRUPT, &regs, &regs);
  if (regs.ax == 0xFFFF) {
    mouse = 1;
    stdout_printf("microsoft or compatable mouse detected.");
  }
  delay(700);
}

int quox2_main(int switche, char* ligne[]) {
  bool help = false;
  if (switche > 1) {
    lower_case(ligne[1]);
    if (std::strcmp(ligne[1], "/?") == 0 || std::strcmp(ligne[1], "-?") == 0) {
      write_help();
      help = true;
    } else if (std::strcmp(ligne[1], "/ansi") == 0) {
      std::strcpy(mode, "ansi ");
    }
  }
  if (help) return 0;

  fquox2 = open_data_file();
  if (fquox2 == nullptr) {
    stdout_printf("error! enable to open QUOX02.DAT.");
    point_to_installed_issue();
    return 1;
  }
  std::fclose(fquox2);
  fquox2 = nullptr;

  _setcursortype(_NOCURSOR);
  uint16_t mouse = 0;
  Introduction(mouse);
  if (!console_begin_screen()) return 1;
  MenuPrincipal(mouse);
  console_end_screen();
  shutdown();
  return 0;
}
