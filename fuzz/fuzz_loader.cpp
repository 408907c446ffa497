// SPDX-License-Identifier: GPL-2.0-or-later
// ChargerArticle over fuzzer-made data files, read the real way: the bytes
// go to QUOX02.DAT in a temporary folder (in memory where /dev/shm is) that
// is the current directory.
// Properties: at most 450 lines of at most 78 characters, the store past
// the last line cleared, pages = ceil(lines / 15), the stream left open, and
// the lines equal to those of a reference reading of the same bytes.
//
// Input layout: one byte picks the article (`debut`, 1 to 32), one byte
// `fin` (0: debut + 1 as the menu passes it, 1: debut + 2, 2: debut,
// 3: debut - 1); the rest is the data file.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "fuzz/input_reader.h"
#include "viewer/article.h"

namespace {

const int kPieceLength = ARTICLE_LINE_SIZE - 2;  // 78
const unsigned char kSeparator = 0xED;
const char kCtrlZ = 0x1A;

std::string folder;
int data_file = -1;  // QUOX02.DAT, kept open to write each input into

void remove_folder() {
  std::remove((folder + "/" + DATA_FILE_NAME).c_str());
  rmdir(folder.c_str());
}

// A folder in memory where there is one (/dev/shm), so the data file costs
// no disk work; the loader opens it by name all the same.
std::string make_folder() {
  for (const char* parent : {"/dev/shm", "/tmp"}) {
    std::string pattern = std::string(parent) + "/quox2-fuzz-loader-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) return pattern;
  }
  return "";
}

void write_data_file(const std::string& bytes) {
  FUZZ_CHECK(pwrite(data_file, bytes.data(), bytes.size(), 0) == ssize_t(bytes.size()));
  FUZZ_CHECK(ftruncate(data_file, off_t(bytes.size())) == 0);
}

// The reference reading, done on the whole text at once: the data ends at
// the first Ctrl-Z, carriage returns vanish, and the rest is cut into
// pieces that end after a line feed or at 78 characters, taken one at a
// time from the front.
class Pieces {
 public:
  explicit Pieces(const std::string& bytes) {
    text_ = std::string_view(bytes).substr(0, bytes.find(kCtrlZ));
    if (text_.find('\r') == std::string_view::npos) return;  // most data: the bytes as they are
    without_returns_.reserve(text_.size());
    for (std::size_t at = 0; at < text_.size();) {
      std::size_t cr = std::min(text_.find('\r', at), text_.size());
      without_returns_.append(text_.substr(at, cr - at));
      at = cr + 1;
    }
    text_ = without_returns_;
  }
  bool next(std::string_view* piece) {
    if (at_ == text_.size()) return false;
    std::size_t feed = text_.find('\n', at_);
    std::size_t end = feed == std::string::npos ? text_.size() : feed + 1;
    std::size_t length = std::min<std::size_t>(end - at_, kPieceLength);
    *piece = text_.substr(at_, length);
    at_ += length;
    return true;
  }

 private:
  std::string_view text_;
  std::string without_returns_;
  std::size_t at_ = 0;
};

bool is_separator(std::string_view piece) {
  return static_cast<unsigned char>(piece[0]) == kSeparator;
}

// Article `debut`: the pieces after separator `debut` up to the next one,
// at most 450, each cut at its first NUL. Nothing when fin <= debut.
std::vector<std::string> reference_article(const std::string& bytes, int debut, int fin) {
  std::vector<std::string> lines;
  if (fin <= debut) return lines;
  Pieces pieces(bytes);
  std::string_view piece;
  for (int separators = 0; separators < debut; separators += is_separator(piece))
    if (!pieces.next(&piece)) return lines;
  while (pieces.next(&piece) && !is_separator(piece) && lines.size() < ARTICLE_MAX_LINES)
    lines.emplace_back(piece.substr(0, piece.find('\0')));
  return lines;
}

char article[ARTICLE_MAX_LINES][ARTICLE_LINE_SIZE];

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  folder = make_folder();
  FUZZ_CHECK(!folder.empty());
  FUZZ_CHECK(chdir(folder.c_str()) == 0);
  std::atexit(remove_folder);
  data_file = open(DATA_FILE_NAME, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  FUZZ_CHECK(data_file >= 0);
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
