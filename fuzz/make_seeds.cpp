// SPDX-License-Identifier: GPL-2.0-or-later
// Writes the fuzz targets' seed corpora: real key and mouse sequences,
// pieces of the bundled issue and data files like the tests' fixtures,
// console sessions like the program's, and the screen pictures. Each seed
// is laid out as its target reads it (see the targets' opening comments).
//
//   fuzz_make_seeds issue/QUOX02.DAT fuzz/corpus
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/console/console_model.h"
#include "screens/images.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

fs::path corpus;

void seed(const std::string& target, const std::string& name, const std::string& bytes) {
  fs::create_directories(corpus / target);
  std::ofstream out(corpus / target / name, std::ios::binary);
  out << bytes;
  if (!out) {
    std::fprintf(stderr, "cannot write %s/%s\n", target.c_str(), name.c_str());
    std::exit(1);
  }
}

std::string byte(int b) {
  return std::string(1, char(b));
}

// --- decoder: options byte, chunk count, (length, gap) pairs, stream ---------

const int kLatin1 = 1, kXtermKeys = 1 << 1, kLinuxKeys = 2 << 1, kRxvtKeys = 3 << 1;

void decoder(const std::string& name, const std::string& stream, int options = 0,
             const std::vector<std::pair<int, int>>& chunks = {}) {
  std::string bytes = byte(options) + byte(int(chunks.size()));
  for (auto [length, gap] : chunks) bytes += byte(length) + byte(gap);
  seed("decoder", name, bytes + stream);
}

void decoder_seeds() {
  decoder("arrows-csi", "\x1b[A\x1b[B\x1b[C\x1b[D\x1b[H\x1b[F\x1b[E");
  decoder("arrows-ss3", "\x1bOA\x1bOB\x1bOC\x1bOD\x1bOH\x1bOF");
  decoder("modified", "\x1b[1;5A\x1b[1;3B\x1b[1;2C\x1b[1;9D\x1b[5;5~\x1b[3;3~\x1b[1;2P\x1bO5S");
  decoder("editing", "\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~\x1b[7~\x1b[8~\x1b[Z");
  decoder("function",
          "\x1bOP\x1bOQ\x1bOR\x1bOS\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"
          "\x1b[23~\x1b[24~\x1b[11~\x1b[12~");
  decoder("linux-function", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E");
  decoder("alt",
          "\x1bx\x1bX\x1b"
          "1\x1b\r\x1b\x7f\x1b\t\x1b\x1b[A\x1b\x1bOP");
  decoder("control", "\x01\x08\x09\x0a\x0d\x1a\x1c\x7f"s + byte(0));
  decoder("text", "quox2: y n Y N q Q 1 2 3 ~!@#$%^&*()_+");
  decoder("utf8", "\xc3\xa9\xe2\x98\xba\xe2\x95\x94\xc2\xa0\xf0\x9f\x98\x80\xe2\x82\xac");
  decoder("latin1", "\xe9\xe8\xa3\xff\x80", kLatin1);
  decoder("sgr-click", "\x1b[<0;10;17M\x1b[<0;10;17m\x1b[<0;10;17M\x1b[<0;10;17m");
  decoder("sgr-drag", "\x1b[<0;79;9M\x1b[<32;79;10M\x1b[<32;79;23M\x1b[<0;79;23m");
  decoder("sgr-buttons",
          "\x1b[<1;5;5M\x1b[<2;5;5M\x1b[<2;5;5m\x1b[<35;6;6M\x1b[<64;1;1M"
          "\x1b[<65;1;1M\x1b[<128;1;1M\x1b[<0;99999;99999M");
  decoder("x10-click", "\x1b[M !!\x1b[M#!!\x1b[M@\"\"\x1b[Ma!!");
  decoder("x10-far", "\x1b[M \xff\xff\x1b[M#\xff\xff");
  decoder("garbage",
          "\x1b[999999999999;1A\x1b[1;99A\x1b]0;title\x07\x1b[?1049h\x1b[1;2;3;4m"
          "\x1bP1$r\x1b\\\x1b[<0;1M");
  decoder("unfinished", "\x1b[1;5");
  decoder("lone-esc-then-bracket", "\x1b[A", 0, {{1, 30}, {2, 0}});
  decoder("split-csi", "\x1b[1;5A\x1b[<0;10;17M", 0, {{2, 3}, {3, 10}, {4, 1}, {6, 0}});
  decoder("split-utf8", "\xe2\x98\xba\xc3\xa9", 0, {{1, 0}, {1, 24}, {2, 0}});
  decoder("split-x10", "\x1b[M !!", 0, {{4, 5}});
  decoder("xterm-keys", "\x1bOA\x1bOH\x1bOF\x1bOP\x1b[3~\x7f\x1b[Z", kXtermKeys);
  decoder("linux-keys", "\x1b[[A\x1b[1~\x1b[4~\x1b\t\x1b[[E\x7f", kLinuxKeys);
  decoder("rxvt-keys", "\x1b[7~\x1b[8~\x1b[11~\x1b[11^\x1b[23$\x1b[12~", kRxvtKeys);
  decoder("linux-split", "\x1b[[A\x1b\t", kLinuxKeys, {{2, 2}, {1, 0}, {1, 30}});
}

// --- loader: debut byte, fin byte, data file -----------------------------------

void loader(const std::string& name, const std::string& data, int debut = 1, int fin_choice = 0) {
  seed("loader", name, byte(debut - 1) + byte(fin_choice) + data);
}

// A data file as the tests make them: a preamble, then separator and lines.
std::string data_file(const std::vector<std::vector<std::string>>& articles,
                      const std::string& end = "\r\n") {
  std::string out = "preamble, never shown" + end;
  int number = 1;
  for (const auto& lines : articles) {
    out += "\xED separator " + std::to_string(number++) + end;
    for (const std::string& line : lines) out += line + end;
  }
  return out;
}

std::vector<std::string> numbered(int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; i++) lines.push_back("line " + std::to_string(i));
  return lines;
}

// The separator offsets of the bundled issue: where each "\n\xED" starts.
std::vector<std::size_t> separators(const std::string& issue) {
  std::vector<std::size_t> at;
  for (std::size_t i = issue.find("\n\xED"); i != std::string::npos;
       i = issue.find("\n\xED", i + 1))
    at.push_back(i);
  return at;
}

void loader_seeds(const std::string& issue) {
  std::vector<std::size_t> at = separators(issue);
  if (at.size() < 22) {
    std::fprintf(stderr, "the bundled issue has %zu separators, not 22\n", at.size());
    std::exit(1);
  }
  // Pieces of the bundled issue: its start, a short article, the longest
  // (586 lines, more than the store holds) and the end of the file.
  loader("issue-start", issue.substr(0, at[2]), 2);
  loader("issue-article-11", issue.substr(at[10], at[11] - at[10]));
  loader("issue-article-8", issue.substr(at[7], at[8] - at[7]));
  loader("issue-end", issue.substr(at[20]), 1);
  loader("issue-after-last", issue.substr(at[20]), 2);

  loader("fixture-three", data_file({numbered(3), numbered(16), numbered(31)}), 2);
  loader("fixture-fifteen", data_file({numbered(15), numbered(30)}), 2);
  loader("fixture-full", data_file({numbered(460)}, "\n"));
  loader("fixture-lf-only", data_file({{"a", "", "b"}, {"c"}}, "\n"));
  loader("long-lines",
         data_file({{std::string(77, 'a'), std::string(78, 'b'), std::string(100, 'c'),
                     std::string(156, 'd') + "\xED"
                                             "e"}}));
  loader("no-final-line-feed", "\xED\nx\ny");
  loader("ctrl-z",
         "\xED\nx\nab\x1A"
         "cd\nmore\n\xED\nz\n");
  loader("nul", "\xED\nab"s + byte(0) + "cd\nz\n");
  loader("carriage-returns", "\xED\r\nab\rcd\r\n\r\r\n");
  loader("separators-only", "\xED\n\xED\n\xED", 2, 1);
  loader("fin-not-after-debut", data_file({{"a"}, {"b"}}), 1, 2);
  loader("empty", "");
}

// --- console: opcode byte and arguments ----------------------------------------

enum Op {
  WINDOW,
  GOTOXY,
  TEXTCOLOR,
  TEXTBACKGROUND,
  CLRSCR,
  CPRINTF,
  STDOUT_PRINTF,
  INSLINE,
  DELLINE,
  GETTEXT,
  PUTTEXT,
  CURSORTYPE
};

std::string number(int n) {
  if (n >= -16 && n <= 127) return byte(n & 0xFF);
  std::string out = byte(0x80);
  for (int shift = 24; shift >= 0; shift -= 8) out += byte(int((unsigned(n) >> shift) & 0xFF));
  return out;
}

std::string op(Op code, const std::vector<int>& numbers = {}) {
  std::string out = byte(code);
  for (int n : numbers) out += number(n);
  return out;
}

std::string text(const std::string& s) {
  if (s.size() < 0xFF) return byte(int(s.size())) + s;
  return byte(0xFF) + byte(int(s.size() >> 8)) + byte(int(s.size() & 0xFF)) + s;
}

std::string print(const std::string& s) {
  return byte(CPRINTF) + byte(0) + text(s);
}

std::string print_number(int n) {
  return byte(CPRINTF) + byte(1) + number(n);
}

void console_seeds() {
  // The viewer: its text window, a page of lines, a line step, the counters.
  std::string viewer =
      op(WINDOW, {2, 9, 78, 23}) + op(TEXTCOLOR, {7}) + op(TEXTBACKGROUND, {1}) + op(CLRSCR);
  for (int i = 1; i <= 16; i++)
    viewer += print("line " + std::to_string(i) + " of the article\r\n");
  viewer += op(GOTOXY, {1, 1}) + op(INSLINE) + op(GOTOXY, {1, 15}) + op(DELLINE) +
            op(WINDOW, {1, 1, 80, 25}) + op(GOTOXY, {60, 24}) + print_number(15) +
            print_number(-1234);
  seed("console", "viewer", viewer);

  // The menu: save the screen, draw an entry in white, put the screen back.
  std::string menu = op(GETTEXT, {1, 1, 80, 25}) + op(GOTOXY, {2, 17}) + op(TEXTCOLOR, {15}) +
                     print("01. disclamer" + std::string(64, ' ')) + op(PUTTEXT, {1, 1, 80, 25}) +
                     std::string(4000, '\x07');
  seed("console", "menu", menu);

  // The exit box: 40 x 3 cells saved and put back.
  seed("console", "exit-box",
       op(GETTEXT, {20, 11, 59, 13}) + op(WINDOW, {20, 11, 59, 13}) + op(CLRSCR) +
           print("are you sure you want to quit? (y/n)\a") + op(PUTTEXT, {20, 11, 59, 13}) +
           std::string(240, 'x'));

  // The banner and the closing lines, on standard output.
  std::string banner = op(CURSORTYPE, {1}) + byte(STDOUT_PRINTF) +
                       text("quox2 v1.62+\nvga detected\nmouse: yes\n\b\r") + op(CURSORTYPE, {3});
  for (int i = 0; i < 26; i++) banner += byte(STDOUT_PRINTF) + text("scrolling\n");
  banner += op(GOTOXY, {1, 1}) + print("after") + op(CLRSCR);
  seed("console", "banner", banner);

  // Writing past the window's end, and every control byte.
  std::string bytes;
  for (int b = 1; b < 256; b++) bytes += char(b);
  seed("console", "wrap-and-scroll",
       op(WINDOW, {70, 20, 80, 25}) + print(std::string(100, '#') + "\n\n\n\n\n\n\n") +
           print(bytes) + op(INSLINE) + op(DELLINE));

  // Arguments off the screen, and huge ones.
  seed("console", "bad-arguments",
       op(WINDOW, {0, 0, 81, 26}) + op(WINDOW, {10, 10, 5, 5}) + op(GOTOXY, {0, 1}) +
           op(GOTOXY, {81, 1}) + op(GOTOXY, {1000, 1}) + op(GOTOXY, {-1000, 5}) +
           op(TEXTCOLOR, {-1}) + op(TEXTBACKGROUND, {1000000}) + op(GETTEXT, {0, 1, 80, 25}) +
           op(PUTTEXT, {1, 1, 81, 25}) + "?" + op(GETTEXT, {5, 5, 4, 5}) + byte(CPRINTF) + byte(0) +
           text(std::string(5000, 'z')));
}

// --- present: cursor, stretches, update offset, stretches ------------------------

std::string cursor(int col, int row, int type) {
  return byte(col - 1) + byte(row - 1) + byte(type);
}

// Cell bytes (character, attribute) as the target's stretches: a run of
// three or more equal cells as one repeated cell, the rest as characters
// in one attribute, at most 128 cells a stretch.
std::string stretches(const std::string& cell_bytes) {
  std::string out;
  std::size_t cells = cell_bytes.size() / 2;
  auto ch = [&](std::size_t i) { return cell_bytes[2 * i]; };
  auto attr = [&](std::size_t i) { return cell_bytes[2 * i + 1]; };
  auto repeats = [&](std::size_t i) {
    std::size_t n = 1;
    while (i + n < cells && n < 128 && ch(i + n) == ch(i) && attr(i + n) == attr(i)) n++;
    return n;
  };
  for (std::size_t i = 0; i < cells;) {
    std::size_t n = repeats(i);
    if (n >= 3) {
      out += byte(0x80 | int(n - 1)) + ch(i) + attr(i);
      i += n;
      continue;
    }
    std::string text(1, ch(i));
    for (n = 1; i + n < cells && n < 128 && attr(i + n) == attr(i) && repeats(i + n) < 3; n++)
      text += ch(i + n);
    out += byte(int(n - 1)) + attr(i) + text;
    i += n;
  }
  return out;
}

std::string picture(const unsigned char* image) {
  return stretches(std::string(reinterpret_cast<const char*>(image), 4000));
}

std::string update_at(int col, int row, const std::string& cell_bytes) {
  int offset = cell_offset(col, row) / 2;
  return byte(offset >> 8) + byte(offset & 0xFF) + stretches(cell_bytes);
}

// One row of text in one attribute, as cell bytes.
std::string cells(const std::string& text, int attribute) {
  std::string out;
  for (char c : text) out += std::string(1, c) + byte(attribute);
  return out;
}

void present_seeds() {
  seed("present", "menu-ascii",
       cursor(1, 1, 0) + picture(QUOX2ASC) + update_at(2, 17, cells("01. disclamer", 0x0F)));
  seed("present", "menu-ansi",
       cursor(1, 1, 0) + picture(QUOX2ANS) + update_at(2, 18, cells("02. a word", 0x1F)));
  seed("present", "viewer-ascii",
       cursor(2, 9, 2) + picture(VIEWASC) + update_at(2, 9, cells("a line of the article", 0x07)));
  seed("present", "viewer-ansi", cursor(80, 25, 1) + picture(VIEWANS));

  // Every byte in one attribute, then every attribute, and an update that
  // changes all of those cells.
  std::string all, shifted;
  for (int i = 0; i < 256; i++) all += byte(i) + byte(0x1E);
  for (int i = 0; i < 256; i++) all += byte(0xDB) + byte(i);
  for (int i = 0; i < 512; i++) shifted += byte((i + 1) % 256) + byte((i * 5) % 256);
  std::string screen = stretches(all + std::string(2 * (2000 - 512), '\0'));
  seed("present", "every-byte", cursor(40, 13, 2) + screen + update_at(1, 1, shifted));
}

std::string read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path);
    std::exit(1);
  }
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s QUOX02.DAT CORPUS-FOLDER\n", argv[0]);
    return 2;
  }
  corpus = argv[2];
  decoder_seeds();
  loader_seeds(read_file(argv[1]));
  console_seeds();
  present_seeds();
  return 0;
}
