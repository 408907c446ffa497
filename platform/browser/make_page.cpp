// Makes the one-file page: the page's template with its script, the
// compiled program (wasm inlined) and the font put in place.
//
//   make_page OUT.html TEMPLATE.html SCRIPT.js PROGRAM.js FONT.psf
//
// The font is a PC Screen Font (version 1 or 2, uncompressed) of 8 x 16
// glyphs with a Unicode table: for each code page 437 byte the glyph that
// the table gives for its character is taken, so the font's own order does
// not matter. A byte with no glyph in the font stops the build.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/console/glyphs.h"

namespace {

const int kWidth = 8, kHeight = 16;

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "make_page: %s\n", why.c_str());
  std::exit(1);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot read " + path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

struct Font {
  std::vector<std::vector<unsigned char>> glyphs;  // kHeight rows, one byte each
  std::map<char32_t, std::size_t> glyph_of;        // from the Unicode table
};

uint32_t le32(const std::string& s, std::size_t at) {
  return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 |
         uint32_t(uint8_t(s[at + 2])) << 16 | uint32_t(uint8_t(s[at + 3])) << 24;
}

Font read_psf(const std::string& data) {
  Font font;
  std::size_t count, size, table;
  bool psf2;
  if (data.size() >= 4 && uint8_t(data[0]) == 0x36 && uint8_t(data[1]) == 0x04) {
    psf2 = false;
    int mode = uint8_t(data[2]);
    size = uint8_t(data[3]);
    count = (mode & 1) ? 512 : 256;
    if (!(mode & 6)) fail("the font has no Unicode table");
    if (size != std::size_t(kHeight)) fail("the font is not 16 pixels high");
    table = 4 + count * size;
  } else if (data.size() >= 32 && le32(data, 0) == 0x864AB572) {
    psf2 = true;
    uint32_t header = le32(data, 8), flags = le32(data, 12);
    count = le32(data, 16);
    size = le32(data, 20);
    if (le32(data, 24) != uint32_t(kHeight) || le32(data, 28) != uint32_t(kWidth))
      fail("the font is not 8 x 16");
    if (!(flags & 1)) fail("the font has no Unicode table");
    table = header + count * size;
    if (table > data.size()) fail("the font is cut short");
    for (std::size_t g = 0; g < count; g++) {
      const char* p = data.data() + header + g * size;
      font.glyphs.emplace_back(p, p + size);
    }
  } else {
    fail("not a PC Screen Font");
  }
  if (table > data.size()) fail("the font is cut short");
  if (!psf2)
    for (std::size_t g = 0; g < count; g++) {
      const char* p = data.data() + 4 + g * size;
      font.glyphs.emplace_back(p, p + size);
    }
  // The Unicode table: for each glyph its characters, then a terminator;
  // sequences (combining forms) after a start mark are skipped.
  std::size_t at = table;
  for (std::size_t g = 0; g < count && at < data.size(); g++) {
    bool in_sequence = false;
    while (at < data.size()) {
      char32_t ch;
      if (psf2) {
        uint8_t b = uint8_t(data[at]);
        if (b == 0xFF) {
          at++;
          break;
        }
        if (b == 0xFE) {
          in_sequence = true;
          at++;
          continue;
        }
        int n = utf8_decode(reinterpret_cast<const unsigned char*>(data.data()) + at,
                            data.size() - at, &ch);
        if (n <= 0) fail("a broken Unicode table");
        at += std::size_t(n);
      } else {
        if (at + 1 >= data.size()) fail("a broken Unicode table");
        ch = char32_t(uint8_t(data[at]) | uint8_t(data[at + 1]) << 8);
        at += 2;
        if (ch == 0xFFFF) break;
        if (ch == 0xFFFE) {
          in_sequence = true;
          continue;
        }
      }
      if (!in_sequence) font.glyph_of.emplace(ch, g);
    }
  }
  return font;
}

std::string base64(const std::string& bytes) {
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 |
                 uint8_t(bytes[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out += digits[(v >> s) & 63];
  }
  if (i < bytes.size()) {
    uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
    if (i + 1 < bytes.size()) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
    out += digits[(v >> 18) & 63];
    out += digits[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? digits[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// The 256 glyphs of code page 437, 16 bytes each, in byte order.
std::string cp437_atlas(const Font& font) {
  std::string atlas;
  for (int b = 0; b < 256; b++) {
    char32_t ch = cp437_unicode[b];
    auto found = font.glyph_of.find(ch);
    if (b == 0) {
      atlas.append(kHeight, '\0');  // blank
      continue;
    }
    if (found == font.glyph_of.end()) {
      char what[64];
      std::snprintf(what, sizeof what, "the font has no glyph for byte 0x%02X (U+%04X)", b,
                    unsigned(ch));
      fail(what);
    }
    const std::vector<unsigned char>& g = font.glyphs[found->second];
    atlas.append(reinterpret_cast<const char*>(g.data()), kHeight);
  }
  return atlas;
}

std::string cp437_json() {
  std::string out = "[";
  for (int b = 0; b < 256; b++) out += (b ? "," : "") + std::to_string(unsigned(cp437_unicode[b]));
  return out + "]";
}

// A script inlined in the page must not close its own tag early.
std::string inline_script(std::string text) {
  for (std::size_t at = 0; (at = text.find("</script", at)) != std::string::npos; at += 2)
    text.replace(at, 2, "<\\/");
  return text;
}

void replace_once(std::string& page, const std::string& mark, const std::string& with) {
  std::size_t at = page.find(mark);
  if (at == std::string::npos) fail("the template has no " + mark);
  page.replace(at, mark.size(), with);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) fail("usage: make_page OUT.html TEMPLATE.html SCRIPT.js PROGRAM.js FONT.psf");
  std::string page = read_file(argv[2]);
  Font font = read_psf(read_file(argv[5]));
  // The program last: its text, the longest, is never searched for a mark.
  replace_once(page, "@FONT@", base64(cp437_atlas(font)));
  replace_once(page, "@CP437@", cp437_json());
  replace_once(page, "@SCRIPT@", inline_script(read_file(argv[3])));
  std::size_t at = page.find("@PROGRAM@");
  if (at == std::string::npos) fail("the template has no @PROGRAM@");
  page.replace(at, 9, inline_script(read_file(argv[4])));
  std::ofstream out(argv[1], std::ios::binary);
  out << page;
  if (!out) fail(std::string("cannot write ") + argv[1]);
  return 0;
}
