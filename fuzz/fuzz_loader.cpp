// ChargerArticle over fuzzer-made data files, read the real way: the bytes
// go to QUOX02.DAT in a temporary folder that is the current directory.
// Properties: at most 450 lines of at most 78 characters, the store past
// the last line cleared, pages = ceil(lines / 15), the stream left open, and
// the lines equal to those of a reference reading of the same bytes.
//
// Input layout: one byte picks the article (`debut`, 1 to 32), one byte
// `fin` (0: debut + 1 as the menu passes it, 1: debut + 2, 2: debut,
// 3: debut - 1); the rest is the data file.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/check.h"
#include "fuzz/input_reader.h"
#include "viewer/article.h"

namespace {

const int kPieceLength = ARTICLE_LINE_SIZE - 2;  // 78
const unsigned char kSeparator = 0xED;
const char kCtrlZ = 0x1A;

std::string folder;

void remove_folder() {
  std::remove((folder + "/" + DATA_FILE_NAME).c_str());
  rmdir(folder.c_str());
}

void write_data_file(const std::string& bytes) {
  FILE* f = std::fopen(DATA_FILE_NAME, "wb");
  FUZZ_CHECK(f != nullptr);
  FUZZ_CHECK(std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
  FUZZ_CHECK(std::fclose(f) == 0);
}

// The reference reading, done on the whole text at once: the data ends at
// the first Ctrl-Z, carriage returns vanish, and the rest is cut into
// pieces that end after a line feed or at 78 characters.
std::vector<std::string> pieces_of(const std::string& bytes) {
  std::string text;
  for (char c : bytes.substr(0, bytes.find(kCtrlZ)))
    if (c != '\r') text += c;
  std::vector<std::string> pieces;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t feed = text.find('\n', at);
    std::size_t end = feed == std::string::npos ? text.size() : feed + 1;
    std::size_t length = std::min<std::size_t>(end - at, kPieceLength);
    pieces.push_back(text.substr(at, length));
    at += length;
  }
  return pieces;
}

bool is_separator(const std::string& piece) {
  return static_cast<unsigned char>(piece[0]) == kSeparator;
}

// Article `debut`: the pieces after separator `debut` up to the next one,
// at most 450, each cut at its first NUL. Nothing when fin <= debut.
std::vector<std::string> reference_article(const std::string& bytes, int debut, int fin) {
  std::vector<std::string> lines;
  if (fin <= debut) return lines;
  int separators = 0;
  for (const std::string& piece : pieces_of(bytes)) {
    if (separators < debut) {
      separators += is_separator(piece);
      continue;
    }
    if (is_separator(piece) || lines.size() == ARTICLE_MAX_LINES) break;
    lines.push_back(piece.substr(0, piece.find('\0')));
  }
  return lines;
}

char article[ARTICLE_MAX_LINES][ARTICLE_LINE_SIZE];

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/quox2-fuzz-loader-XXXXXX";
  FUZZ_CHECK(mkdtemp(pattern) != nullptr);
  folder = pattern;
  FUZZ_CHECK(chdir(folder.c_str()) == 0);
  std::atexit(remove_folder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  InputReader input(data, size);
  const int kFinAfterDebut[4] = {1, 2, 0, -1};
  int debut = 1 + input.byte() % 32;
  int fin = debut + kFinAfterDebut[input.byte() % 4];
  std::string bytes = input.rest();
  write_data_file(bytes);

  std::memset(article, 'x', sizeof article);  // the loader must clear what it does not fill
  int lines = -1, pages = -1;
  ChargerArticle(debut, fin, article, lines, pages);
  FUZZ_CHECK(fquox2 != nullptr);
  std::fclose(fquox2);
  fquox2 = nullptr;

  FUZZ_CHECK(lines >= 0 && lines <= ARTICLE_MAX_LINES);
  FUZZ_CHECK(pages == (lines + LINES_PER_PAGE - 1) / LINES_PER_PAGE);
  std::vector<std::string> want = reference_article(bytes, debut, fin);
  FUZZ_CHECK(std::size_t(lines) == want.size());
  for (int i = 0; i < lines; i++) {
    FUZZ_CHECK(strnlen(article[i], ARTICLE_LINE_SIZE) <= std::size_t(kPieceLength));
    FUZZ_CHECK(article[i] == want[std::size_t(i)]);
  }
  for (int i = lines; i < ARTICLE_MAX_LINES; i++) FUZZ_CHECK(article[i][0] == '\0');
  return 0;
}
