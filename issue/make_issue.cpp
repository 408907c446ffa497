// SPDX-License-Identifier: GPL-2.0-or-later
// Build tool: makes the bundled issue's data file from its editable sources.
// issue/preamble.txt and issue/articles/NN-name.txt (NN = 01 to 21) are
// UTF-8 text; the data file is code page 437 with CR LF line ends: the
// preamble (never shown), then for each article a separator line (first
// byte 0xED) and its lines, then a closing separator and a Ctrl-Z, as DOS
// editors of the time ended their files.
//
//   make_issue ISSUE_FOLDER OUTPUT_FILE
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "platform/console/cp437_text.h"
#include "platform/console/glyphs.h"

namespace {

const int kArticles = 21;
const unsigned char kSeparator = 0xED;

bool fail(const std::string& file, int line, const std::string& why) {
  std::cerr << file << ":" << line << ": " << why << "\n";
  return false;
}

// A character as a reader can look it up: U+20AC.
std::string code(char32_t ch) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", unsigned(ch));
  return text;
}

// Appends `file`'s lines to `out` in code page 437 with CR LF.
bool convert(const std::string& file, std::string& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail(file, 0, "cannot open");
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    number++;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Cp437Text made = cp437_from_utf8(line);
    // The characters before the one that stopped the conversion come first.
    for (unsigned char byte : made.bytes) {
      if (byte < 0x20 || byte == 0x7F)
        return fail(
            file, number,
            code(cp437_unicode[byte]) + ", a character whose code page 437 byte is a control byte");
      if (byte == kSeparator) return fail(file, number, "phi marks separators; it cannot be text");
    }
    char32_t ch = made.character;
    switch (made.fault) {
      case Cp437Text::Fault::kNone:
        break;
      case Cp437Text::Fault::kBadUtf8:
        return fail(file, number, "bad UTF-8");
      case Cp437Text::Fault::kNotInCp437:
        // A control character first: none is in the table (a tab's byte,
        // 9, is the circle), and "not in code page 437" would hide the tab.
        if (ch == '\t') return fail(file, number, "a tab: expand the tabs first (expand -t 8)");
        if (ch < 0x20 || ch == 0x7F) return fail(file, number, "a control character, " + code(ch));
        return fail(file, number, code(ch) + ", a character code page 437 does not have");
    }
    out += made.bytes + "\r\n";
  }
  return true;
}

// The one file in `folder` whose name starts with `prefix`.
bool find_article(const std::string& folder, const std::string& prefix, std::string& path) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return fail(folder, 0, "cannot open the folder");
  std::vector<std::string> found;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name.compare(0, prefix.size(), prefix) == 0 && name.size() > 4 &&
        name.compare(name.size() - 4, 4, ".txt") == 0)
      found.push_back(name);
  }
  closedir(dir);
  if (found.size() != 1)
    return fail(folder, 0, "needs exactly one article named " + prefix + "*.txt");
  path = folder + "/" + found[0];
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_issue ISSUE_FOLDER OUTPUT_FILE\n";
    return 2;
  }
  std::string folder = argv[1], data;
  if (!convert(folder + "/preamble.txt", data)) return 1;
  for (int n = 1; n <= kArticles; n++) {
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "%02d-", n);
    std::string path;
    if (!find_article(folder + "/articles", prefix, path)) return 1;
    data += char(kSeparator);
    data += " article " + std::string(prefix, 2) + " " + std::string(50, char(0xC4)) + "\r\n";
    if (!convert(path, data)) return 1;
  }
  data += char(kSeparator);
  data += " end of issue\r\n\x1A";
  std::ofstream out(argv[2], std::ios::binary);
  out << data;
  return out ? 0 : 1;
}
