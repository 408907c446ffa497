// SPDX-License-Identifier: GPL-2.0-or-later
// The routines on the scripted device, for the browser tests to compare the
// page with. Run in a folder holding QUOX02.DAT.
//
//   web_reference pictures
//     the four screen pictures as the build makes them, as JSON:
//     {"QUOX2ASC": [byte, ...4000], ...}
//   web_reference steps [OPTION] [KEY...]
//     the program started with OPTION ("-" for none), its menu up, then the
//     keys (PC key codes in hex) one at a time: a JSON array of the 4000
//     screen bytes after the start and after each key.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "menu/menu.h"
#include "platform/console/console_model.h"
#include "screens/images.h"
#include "shell/shell.h"
#include "tests/scripted_device.h"
#include "viewer/article.h"

namespace {

void print_cells(const unsigned char* cells) {
  std::printf("[");
  for (int i = 0; i < SCREEN_COLS * SCREEN_ROWS * 2; i++) std::printf(i ? ",%d" : "%d", cells[i]);
  std::printf("]");
}

// The screen once the program has taken the first `count` keys and waits.
void run_until(const std::string& option, const std::vector<uint16_t>& keys, std::size_t count) {
  script_reset();
  std::strcpy(mode, "ascii");
  Sortie = DoubleClic = Bouton = 0;
  LastClicTime = 0;
  // After the banner's pause, as a person types at the menu.
  for (std::size_t i = 0; i < count; i++) script_key(keys[i], 1000 + int64_t(i) * 1000);
  std::vector<std::string> words{"quox2"};
  if (option != "-") words.push_back(option);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  try {
    quox2_main(int(words.size()), argv.data());
  } catch (const ScriptEnded&) {
    // waiting for a key the script does not give: the screen as it stands
  }
  if (fquox2 != nullptr) {
    std::fclose(fquox2);
    fquox2 = nullptr;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "pictures") == 0) {
    const struct {
      const char* name;
      const unsigned char* cells;
    } pictures[] = {
        {"QUOX2ASC", QUOX2ASC}, {"QUOX2ANS", QUOX2ANS}, {"VIEWASC", VIEWASC}, {"VIEWANS", VIEWANS}};
    std::printf("{");
    for (const auto& p : pictures) {
      std::printf("%s\"%s\":", p.cells == QUOX2ASC ? "" : ",", p.name);
      print_cells(p.cells);
    }
    std::printf("}\n");
    return 0;
  }
  if (argc >= 3 && std::strcmp(argv[1], "steps") == 0) {
    std::vector<uint16_t> keys;
    for (int i = 3; i < argc; i++) keys.push_back(uint16_t(std::strtoul(argv[i], nullptr, 16)));
    std::printf("[");
    for (std::size_t n = 0; n <= keys.size(); n++) {
      run_until(argv[2], keys, n);
      if (n) std::printf(",");
      print_cells(console.cells);
    }
    std::printf("]\n");
    return 0;
  }
  std::fprintf(stderr, "usage: web_reference pictures | steps OPTION [KEY...]\n");
  return 2;
}
