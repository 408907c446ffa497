// SPDX-License-Identifier: GPL-2.0-or-later
// Makes the one-file page: the page's template with its scripts, the
// compiled program and its wasm, the font and the key map put in place,
// and the content policy naming the page's own scripts and style by hash.
//
//   make_page [--version=V] OUT.html PROGRAM.js PROGRAM.wasm FONT.psf
//             ISSUE.DAT TEMPLATE.html SCRIPT.js...
//
// Every @VERSION@ of the template becomes the release's version V.
// The page's scripts are joined, in the order given, into its one script.
// The menu's table of contents is the program's own `tableau`, linked in:
// the page's live region names the entry and the article by it.
// The font is a PC Screen Font (version 1 or 2, uncompressed) of 8 x 16
// glyphs with a Unicode table: for each code page 437 byte the glyph that
// the table gives for its character is taken, so the font's own order does
// not matter. A byte with no glyph in the font stops the build.
// The issue's data file is the page's text (issue_html): the page holds it
// once, and its script reads the bytes back from that text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "menu/menu.h"
#include "platform/browser/key_table.h"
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

// The key map, by KeyboardEvent.code: [plain, shift, ctrl, alt].
std::string keys_json() {
  std::string out = "{";
  for (const PcKey& key : pc_key_table) {
    if (out.size() > 1) out += ",";
    out += std::string("\"") + key.code + "\":[" + std::to_string(key.plain) + "," +
           std::to_string(key.shift) + "," + std::to_string(key.ctrl) + "," +
           std::to_string(key.alt) + "]";
  }
  return out + "}";
}

// The entries of the table of contents, as JSON strings.
std::string contents_json() {
  std::string out = "[";
  for (int k = 0; k < TABLE_ENTRIES; k++) {
    out += k ? ",\"" : "\"";
    for (const char* c = tableau[k]; *c; c++) {
      if (*c < ' ' || *c > '~')
        fail(std::string("an entry that is not plain ASCII: ") + tableau[k]);
      if (*c == '"' || *c == '\\') out += '\\';
      out += *c;
    }
    out += '"';
  }
  return out + "]";
}

std::string html_escaped(const std::string& text) {
  std::string out;
  for (char c : text)
    out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
  return out;
}

// Bytes from..to of the data file as the text of a <pre>: code page 437 as
// Unicode, each CR LF a line end. The page's script turns the text back
// into the bytes (issue.js), so a byte it could not give back stops the
// build: a NUL (shown as a blank, like the space), a lone CR or LF (HTML
// makes every line end an LF).
std::string pre_text(const std::string& bytes, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; i++) {
    unsigned char b = uint8_t(bytes[i]);
    if (b == '\r' && i + 1 < to && bytes[i + 1] == '\n') {
      out += '\n';
      i++;
    } else if (b == '\r' || b == '\n' || b == 0) {
      fail("the issue's byte " + std::to_string(i) +
           " is a NUL or a lone CR or LF, which the page's text cannot hold");
    } else if (b == '&' || b == '<' || b == '>') {
      out += html_escaped(std::string(1, char(b)));
    } else {
      utf8_append(out, cp437_unicode[b]);
    }
  }
  return out;
}

// A table of contents entry's field: characters from..from+size, trimmed.
std::string field(const char* entry, std::size_t from, std::size_t size) {
  std::string text(entry + from, size);
  text.erase(text.find_last_not_of(' ') + 1);
  return html_escaped(text);
}

// The issue as the page's text, read without script: the table of contents
// as links to each article's address (#N), then the data file's parts in
// order, each a <pre>: the preamble, each article from its separator line,
// and what follows the last article (the closing separator and the Ctrl-Z).
std::string issue_html(const std::string& bytes) {
  // Byte 0 is the only one that shares its character (the blank).
  std::map<char32_t, int> byte_of;
  for (int b = 1; b < 256; b++)
    if (!byte_of.emplace(cp437_unicode[b], b).second || cp437_unicode[b] == '\n')
      fail("two code page 437 bytes with one character");
  const unsigned char kSeparator = 0xED;
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < bytes.size(); i++)
    if (uint8_t(bytes[i]) == kSeparator && (i == 0 || bytes[i - 1] == '\n')) starts.push_back(i);
  if (starts.size() < std::size_t(TABLE_ENTRIES))
    fail("the issue has fewer articles than the table of contents");
  std::string out = "<nav aria-labelledby=\"contents\"><h2 id=\"contents\">Contents</h2>\n<ol>\n";
  for (int k = 0; k < TABLE_ENTRIES; k++)
    out += "<li><a href=\"#" + std::to_string(k + 1) + "\">" + field(tableau[k], 17, 40) +
           "</a>, by " + field(tableau[k], 57, 18) + " (" + field(tableau[k], 0, 17) + ")</li>\n";
  out += "</ol></nav>\n";
  // The parser drops the line end that follows <pre>'s tag, and only that.
  if (starts[0] > 0) out += "<pre class=\"frame\">\n" + pre_text(bytes, 0, starts[0]) + "</pre>\n";
  starts.push_back(bytes.size());
  for (std::size_t a = 0; a + 1 < starts.size(); a++) {
    std::string text = "<pre>\n" + pre_text(bytes, starts[a], starts[a + 1]) + "</pre>";
    if (a < std::size_t(TABLE_ENTRIES))
      out += "<article id=\"" + std::to_string(a + 1) + "\"><h2>" + field(tableau[a], 17, 40) +
             "</h2>\n" + text + "</article>\n";
    else
      out += "<pre class=\"frame\">" + text.substr(5) + "\n";
  }
  return out;
}

// SHA-256 (FIPS 180-4), for the policy's hashes of the inline script and style.
std::string sha256(const std::string& text) {
  static const uint32_t k[64] = {
      0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
      0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
      0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
      0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
      0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
      0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
      0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
      0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
      0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
      0xc67178f2};
  uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                   0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::string data = text;
  uint64_t bits = uint64_t(text.size()) * 8;
  data += char(0x80);
  while (data.size() % 64 != 56) data += '\0';
  for (int s = 56; s >= 0; s -= 8) data += char(uint8_t(bits >> s));
  auto rotr = [](uint32_t x, int n) { return (x >> n) | (x << (32 - n)); };
  for (std::size_t block = 0; block < data.size(); block += 64) {
    uint32_t w[64];
    for (int i = 0; i < 16; i++)
      w[i] = uint32_t(uint8_t(data[block + 4 * i])) << 24 |
             uint32_t(uint8_t(data[block + 4 * i + 1])) << 16 |
             uint32_t(uint8_t(data[block + 4 * i + 2])) << 8 | uint8_t(data[block + 4 * i + 3]);
    for (int i = 16; i < 64; i++) {
      uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t v[8];
    for (int i = 0; i < 8; i++) v[i] = h[i];
    for (int i = 0; i < 64; i++) {
      uint32_t s1 = rotr(v[4], 6) ^ rotr(v[4], 11) ^ rotr(v[4], 25);
      uint32_t choice = (v[4] & v[5]) ^ (~v[4] & v[6]);
      uint32_t t1 = v[7] + s1 + choice + k[i] + w[i];
      uint32_t s0 = rotr(v[0], 2) ^ rotr(v[0], 13) ^ rotr(v[0], 22);
      uint32_t majority = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
      for (int j = 7; j > 0; j--) v[j] = v[j - 1];
      v[4] += t1;
      v[0] = t1 + s0 + majority;
    }
    for (int i = 0; i < 8; i++) h[i] += v[i];
  }
  std::string digest;
  for (uint32_t word : h)
    for (int s = 24; s >= 0; s -= 8) digest += char(uint8_t(word >> s));
  return digest;
}

// The hashes of every <TAG>...</TAG> in the page, as a policy lists them.
std::string hashes_of(const std::string& page, const std::string& tag) {
  std::string out;
  const std::string open = "<" + tag + ">", close = "</" + tag + ">";
  for (std::size_t at = 0; (at = page.find(open, at)) != std::string::npos;) {
    std::size_t from = at + open.size(), to = page.find(close, from);
    if (to == std::string::npos) fail("the template leaves a <" + tag + "> open");
    out += " 'sha256-" + base64(sha256(page.substr(from, to - from))) + "'";
    at = to + close.size();
  }
  return out;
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
  std::string version;
  const std::string version_option = "--version=";
  if (argc > 1 && std::string(argv[1]).rfind(version_option, 0) == 0) {
    version = argv[1] + version_option.size();
    if (version.empty() || version.find_first_of("<>&\"'") != std::string::npos)
      fail("a version with no text, or one HTML would read as markup: " + version);
    argv++;
    argc--;
  }
  if (argc < 8)
    fail(
        "usage: make_page [--version=V] OUT.html PROGRAM.js PROGRAM.wasm FONT.psf ISSUE.DAT "
        "TEMPLATE.html SCRIPT.js...");
  const char *program = argv[2], *wasm = argv[3], *font_file = argv[4], *issue_file = argv[5];
  std::string page = read_file(argv[6]);
  // In the template alone, before any script or data is put in.
  if (!version.empty()) {
    if (page.find("@VERSION@") == std::string::npos) fail("the template has no @VERSION@");
    for (std::size_t at; (at = page.find("@VERSION@")) != std::string::npos;)
      page.replace(at, 9, version);
  }
  std::string script;
  for (int i = 7; i < argc; i++) script += read_file(argv[i]) + "\n";
  Font font = read_psf(read_file(font_file));
  // The program last: its text, the longest, is never searched for a mark.
  replace_once(page, "@FONT@", base64(cp437_atlas(font)));
  replace_once(page, "@CP437@", cp437_json());
  replace_once(page, "@KEYS@", keys_json());
  replace_once(page, "@CONTENTS@", contents_json());
  replace_once(page, "@ISSUE@", issue_html(read_file(issue_file)));
  replace_once(page, "@WASM@", base64(read_file(wasm)));
  replace_once(page, "@SCRIPT@", inline_script(script));
  std::size_t at = page.find("@PROGRAM@");
  if (at == std::string::npos) fail("the template has no @PROGRAM@");
  page.replace(at, 9, inline_script(read_file(program)));
  // The policy stands before every script and style it names, so putting
  // it in changes none of them.
  std::string policy = page.substr(0, page.find("<script>"));
  if (policy.find("@SCRIPTS@") == std::string::npos || policy.find("@STYLES@") == std::string::npos)
    fail("the template's policy must come before its scripts");
  std::string scripts = hashes_of(page, "script"), styles = hashes_of(page, "style");
  replace_once(page, "@SCRIPTS@", scripts);
  replace_once(page, "@STYLES@", styles);
  std::ofstream out(argv[1], std::ios::binary);
  out << page;
  if (!out) fail(std::string("cannot write ") + argv[1]);
  return 0;
}
