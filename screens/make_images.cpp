// SPDX-License-Identifier: GPL-2.0-or-later
// Build-time tool: turns the readable screen pictures in screens/art into the
// constant 4000-byte arrays the program shows (character, attribute per cell).
//
// A picture file has a [chars] section of 25 lines of 80 characters (UTF-8,
// each one a code page 437 glyph) and an [attrs] section of 25 lines of 80
// colour letters, one per cell, from the fixed key below. Lines starting
// with '#' outside the sections are comments.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/console/console_model.h"
#include "platform/console/cp437_text.h"

namespace {

struct ColourKey {
  char letter;
  int attribute;
};

// One letter for each attribute the pictures may use.
const ColourKey colour_key[] = {
    {'.', 0x07},  // light grey on black
    {'W', 0x0F},  // white on black
    {'d', 0x08},  // dark grey on black
    {'b', 0x01},  // blue on black
    {'B', 0x09},  // light blue on black
    {'u', 0x10},  // black on blue
    {'x', 0x19},  // light blue on blue
    {'g', 0x79},  // light blue on light grey
    {'G', 0x7F},  // white on light grey
};

bool fail(const std::string& file, int line, const std::string& why) {
  std::cerr << file << ":" << line << ": " << why << "\n";
  return false;
}

int attribute_of(char letter) {
  for (const ColourKey& k : colour_key)
    if (k.letter == letter) return k.attribute;
  return -1;
}

// Reads one picture into 4000 bytes.
bool read_picture(const std::string& file, std::vector<unsigned char>& image) {
  std::ifstream in(file);
  if (!in) return fail(file, 0, "cannot open");
  image.assign(4000, 0);
  enum { NONE, CHARS, ATTRS } section = NONE;
  int row = 0, chars_rows = 0, attrs_rows = 0, number = 0;
  std::string line;
  while (std::getline(in, line)) {
    number++;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "[chars]" || line == "[attrs]") {
      section = line == "[chars]" ? CHARS : ATTRS;
      row = 0;
      continue;
    }
    if (section == NONE || row == 25) {
      if (line.empty() || line[0] == '#') continue;
      return fail(file, number, "text outside the 25 rows of a section");
    }
    std::vector<int> cells;
    if (section == CHARS) {
      Cp437Text made = cp437_from_utf8(line);
      if (made.fault == Cp437Text::Fault::kBadUtf8) return fail(file, number, "bad UTF-8");
      if (made.fault == Cp437Text::Fault::kNotInCp437)
        return fail(file, number, "character outside code page 437");
      for (unsigned char byte : made.bytes) cells.push_back(byte);
    } else {
      for (char c : line) {
        int a = attribute_of(c);
        if (a < 0) return fail(file, number, std::string("unknown colour letter '") + c + "'");
        cells.push_back(a);
      }
    }
    if (cells.size() != 80)
      return fail(file, number, "row has " + std::to_string(cells.size()) + " cells, not 80");
    for (int col = 0; col < 80; col++)
      image[cell_offset(col + 1, row + 1) + (section == CHARS ? 0 : 1)] = cells[col];
    row++;
    (section == CHARS ? chars_rows : attrs_rows) = row;
  }
  if (chars_rows != 25) return fail(file, number, "[chars] needs 25 rows");
  if (attrs_rows != 25) return fail(file, number, "[attrs] needs 25 rows");
  return true;
}

}  // namespace

// make_images OUTPUT.cpp NAME=PICTURE.txt ...
int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: make_images OUTPUT.cpp NAME=PICTURE.txt ...\n";
    return 2;
  }
  std::ostringstream out;
  out << "// Made by make_images from screens/art; edit the pictures, not this file.\n";
  out << "#include \"screens/images.h\"\n";
  for (int i = 2; i < argc; i++) {
    std::string arg = argv[i];
    std::size_t eq = arg.find('=');
    if (eq == std::string::npos) {
      std::cerr << "make_images: expected NAME=PICTURE, got " << arg << "\n";
      return 2;
    }
    std::vector<unsigned char> image;
    if (!read_picture(arg.substr(eq + 1), image)) return 1;
    out << "\nconst unsigned char " << arg.substr(0, eq) << "[4000] = {";
    for (int b = 0; b < 4000; b++) {
      if (b % 16 == 0) out << "\n   ";
      char hex[8];
      std::snprintf(hex, sizeof hex, " 0x%02X,", image[b]);
      out << hex;
    }
    out << "\n};\n";
  }
  std::ofstream file(argv[1]);
  file << out.str();
  return file ? 0 : 1;
}
