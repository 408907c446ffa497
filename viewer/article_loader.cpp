// SPDX-License-Identifier: GPL-2.0-or-later
// Picking one article out of the data file. The file is code page 437 text:
// carriage returns vanish, the first Ctrl-Z ends the data, and it is read in
// pieces of at most 78 characters, each piece one line of the article. A
// line whose first byte is 0xED is a separator; separators are counted from
// the start of the file and article n follows separator n.
#include <algorithm>
#include <cstring>

#include "platform/console/console.h"
#include "viewer/article.h"

FILE* fquox2 = nullptr;
const char* const DATA_FILE_NAME = "QUOX02.DAT";

namespace {

const unsigned char kSeparator = 0xED;
const int kCtrlZ = 0x1A;
const int kLineLimit = 79;  // read limit, the terminating NUL included
const std::size_t kPieceLength = kLineLimit - 1;
const std::size_t kBlockSize = 1 << 16;

// The stream as a text reader sees it, read in large blocks. `at_end` is
// the end-of-file indicator. A read that takes characters and then meets
// the end of the data still delivers them with the indicator clear, and
// leaves the end for the next read to report: so the data's last line is
// stored even without a line feed. The block is mapped for one loading and
// given back after it, so a reader that has opened an article keeps none
// of it.
struct TextReader {
  FILE* file;
  bool end_met;  // the end of the data was seen, not yet reported
  bool at_end;
  unsigned char* block;  // kBlockSize bytes
  std::size_t next, filled;
  std::size_t clear;  // bytes from `next` known to hold no Ctrl-Z
};

// Reads the next block; false at the end of the file or on a read error.
bool refill(TextReader& in) {
  in.filled = std::fread(in.block, 1, kBlockSize, in.file);
  in.next = 0;
  const void* z = std::memchr(in.block, kCtrlZ, in.filled);
  in.clear = z ? std::size_t(static_cast<const unsigned char*>(z) - in.block) : in.filled;
  return in.filled > 0;
}

// The next byte of the file, or EOF at its end or on a read error.
int next_byte(TextReader& in) {
  if (in.next == in.filled && !refill(in)) return EOF;
  if (in.clear > 0) in.clear--;
  return in.block[in.next++];
}

// Reads one piece into `ligne`: up to and including a line feed, or 78
// characters. A read that takes nothing leaves `ligne` as it was.
void read_piece(TextReader& in, char* ligne) {
  if (in.end_met || in.file == nullptr) {
    in.at_end = true;
    return;
  }
  // Most pieces lie whole in the block before any Ctrl-Z: they are copied a
  // stretch between carriage returns at a time. One that runs on past that
  // is read again byte by byte below, which writes the same bytes first.
  if (in.next < in.filled) {
    const unsigned char* start = in.block + in.next;
    const unsigned char* end = start + in.clear;
    const unsigned char* at = start;
    std::size_t taken = 0, most = kPieceLength;
    bool whole = false;
    while (!whole && at < end && taken < most) {
      std::size_t room = std::min(std::size_t(end - at), most - taken);
      const void* cr = std::memchr(at, '\r', room);
      std::size_t stretch =
          cr != nullptr ? std::size_t(static_cast<const unsigned char*>(cr) - at) : room;
      if (const void* feed = std::memchr(at, '\n', stretch)) {
        stretch = std::size_t(static_cast<const unsigned char*>(feed) - at) + 1;
        whole = true;
      }
      std::memcpy(ligne + taken, at, stretch);
      taken += stretch;
      at += stretch;
      if (!whole && cr != nullptr) at++;  // the carriage return vanishes
    }
    if (whole || taken == most) {
      ligne[taken] = '\0';
      in.next += std::size_t(at - start);
      in.clear -= std::size_t(at - start);
      return;
    }
  }
  int taken = 0;
  while (taken < kLineLimit - 1) {
    int c = next_byte(in);
    if (c == EOF || c == kCtrlZ) {  // a read error ends the data too
      in.end_met = true;
      break;
    }
    if (c == '\r') continue;
    ligne[taken++] = char(c);
    if (c == '\n') break;
  }
  if (taken == 0) {
    in.at_end = true;
    return;
  }
  ligne[taken] = '\0';
}

// The characters of [from, to) that a piece takes: all but carriage returns.
std::size_t characters(const unsigned char* from, const unsigned char* to) {
  std::size_t count = std::size_t(to - from);
  while (const void* cr = std::memchr(from, '\r', std::size_t(to - from))) {
    count--;
    from = static_cast<const unsigned char*>(cr) + 1;
  }
  return count;
}

// Moves to the next piece that starts with a separator byte, without
// reading the pieces before it: that is where the next read_piece starts.
// A piece starts where a line does and every 78 characters after, so a
// 0xED byte starts one when the characters between the line's start and it
// are a multiple of 78; `column` carries that count, modulo 78, from one
// call and one block to the next, and is 0 at a piece's start. Only the
// rare 0xED bytes and the line feed before each are looked at, not every
// line. False, with the end of the data met, when there is no such piece.
bool find_separator(TextReader& in, std::size_t& column) {
  for (;;) {
    // A hole in a sparse file is zeros, no line feed and no separator
    // among them: it is passed over, its characters counted.
    if (!in.end_met && in.next == in.filled)
      column = (column + console_skip_hole(in.file) % kPieceLength) % kPieceLength;
    if (in.end_met || (in.next == in.filled && !refill(in))) {
      in.end_met = true;
      return false;
    }
    const unsigned char* at = in.block + in.next;
    const unsigned char* end = at + in.clear;
    while (at < end) {
      const void* found = std::memchr(at, kSeparator, std::size_t(end - at));
      const unsigned char* upto = found ? static_cast<const unsigned char*>(found) : end;
      const unsigned char* line = at;
      if (const void* feed = memrchr(at, '\n', std::size_t(upto - at))) {
        line = static_cast<const unsigned char*>(feed) + 1;
        column = 0;
      }
      column = (column + characters(line, upto)) % kPieceLength;
      if (found == nullptr) break;
      if (column == 0) {
        std::size_t passed = std::size_t(upto - (in.block + in.next));
        in.next += passed;
        in.clear -= passed;
        return true;
      }
      column = (column + 1) % kPieceLength;
      at = upto + 1;
    }
    in.next += in.clear;
    in.clear = 0;
    if (in.next < in.filled) {  // a Ctrl-Z: the data ends there
      in.end_met = true;
      return false;
    }
  }
}

bool is_separator(const char* ligne) {
  return static_cast<unsigned char>(ligne[0]) == kSeparator;
}

}  // namespace

FILE* open_data_file() {
  return console_open_file(DATA_FILE_NAME);
}

void ChargerArticle(int debut, int fin, char article[][ARTICLE_LINE_SIZE], int& nb_ligne_total,
                    int& nb_page_total) {
  int nb_flag = 0;
  int valeur = LINES_PER_PAGE;
  char ligne[ARTICLE_LINE_SIZE] = "";
  nb_ligne_total = 0;
  nb_page_total = 0;
  for (int i = 0; i < ARTICLE_MAX_LINES; i++) article[i][0] = '\0';

  fquox2 = open_data_file();
  if (fquox2 == nullptr) return;  // nothing to show: an empty article
  // The stream reads straight into the block: no buffer of its own stays
  // behind for as long as the viewer keeps it open.
  std::setvbuf(fquox2, nullptr, _IONBF, 0);
  void* block = console_map(kBlockSize);
  if (block == nullptr) {
    std::fclose(fquox2);
    fquox2 = nullptr;
    return;
  }
  TextReader in{fquox2, false, false, static_cast<unsigned char*>(block), 0, 0, 0};

  // Skip to separator `debut`: each one found is read as the piece it is.
  if (debut < 1) {
    read_piece(in, ligne);
    if (!in.at_end && is_separator(ligne)) nb_flag++;
  }
  std::size_t column = 0;
  while (nb_flag < debut && find_separator(in, column)) {
    read_piece(in, ligne);
    nb_flag++;
  }

  read_piece(in, ligne);
  while (!in.at_end && nb_flag < fin && nb_ligne_total < ARTICLE_MAX_LINES) {
    if (is_separator(ligne)) {
      nb_flag++;  // counted again on each pass until it reaches `fin`
      continue;
    }
    std::size_t length = strnlen(ligne, ARTICLE_LINE_SIZE - 1);  // a NUL ends the line
    std::memcpy(article[nb_ligne_total], ligne, length);
    article[nb_ligne_total][length] = '\0';
    nb_ligne_total++;
    if (nb_ligne_total > valeur) {
      nb_page_total++;
      valeur += LINES_PER_PAGE;
    }
    read_piece(in, ligne);
  }
  if (nb_page_total * LINES_PER_PAGE < nb_ligne_total) nb_page_total++;
  console_unmap(block, kBlockSize);
}
