// Picking one article out of the data file. The file is code page 437 text:
// carriage returns vanish, the first Ctrl-Z ends the data, and it is read in
// pieces of at most 78 characters, each piece one line of the article. A
// line whose first byte is 0xED is a separator; separators are counted from
// the start of the file and article n follows separator n.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "viewer/article.h"

FILE* fquox2 = nullptr;
const char* const DATA_FILE_NAME = "QUOX02.DAT";

namespace {

const unsigned char kSeparator = 0xED;
const int kCtrlZ = 0x1A;
const int kLineLimit = 79;  // read limit, the terminating NUL included

// The stream as a text reader sees it, read in large blocks. `at_end` is
// the end-of-file indicator. A read that takes characters and then meets
// the end of the data still delivers them with the indicator clear, and
// leaves the end for the next read to report: so the data's last line is
// stored even without a line feed.
struct TextReader {
  FILE* file;
  bool end_met;  // the end of the data was seen, not yet reported
  bool at_end;
  unsigned char block[1 << 16];
  std::size_t next, filled;
  std::size_t clear;  // bytes from `next` known to hold no Ctrl-Z
};

// The next byte of the file, or EOF at its end or on a read error.
int next_byte(TextReader& in) {
  if (in.next == in.filled) {
    in.filled = std::fread(in.block, 1, sizeof in.block, in.file);
    in.next = 0;
    const void* z = std::memchr(in.block, kCtrlZ, in.filled);
    in.clear = z ? std::size_t(static_cast<const unsigned char*>(z) - in.block) : in.filled;
    if (in.filled == 0) return EOF;
  }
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
    std::size_t taken = 0, most = kLineLimit - 1;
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

// Passes over one piece as read_piece would, keeping only its first byte
// in `first`. A line that is short, has no Ctrl-Z and does not start with
// a carriage return is one piece that starts with its first byte: it is
// found with one search, not byte by byte, so skipping to the last
// article costs little even in a large file.
void skip_piece(TextReader& in, char* first) {
  if (!in.end_met && in.file != nullptr && in.next < in.filled) {
    const unsigned char* start = in.block + in.next;
    std::size_t span = in.clear < std::size_t(kLineLimit - 1) ? in.clear : kLineLimit - 1;
    const void* feed = std::memchr(start, '\n', span);
    if (feed != nullptr && *start != '\r') {
      std::size_t length = std::size_t(static_cast<const unsigned char*>(feed) - start) + 1;
      *first = char(*start);
      in.next += length;
      in.clear -= length;
      return;
    }
  }
  char ligne[kLineLimit];
  ligne[0] = *first;
  read_piece(in, ligne);
  *first = ligne[0];
}

bool is_separator(const char* ligne) {
  return static_cast<unsigned char>(ligne[0]) == kSeparator;
}

}  // namespace

FILE* open_data_file() {
  // Non-blocking, so that opening a FIFO does not wait for a writer; the
  // kind is then told from the descriptor itself, so it cannot change
  // between the look and the open.
  int fd = open(DATA_FILE_NAME, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return nullptr;
  struct stat st {};
  int flags = fcntl(fd, F_GETFL);
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
      fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(fd);
    return nullptr;
  }
  FILE* file = fdopen(fd, "r");
  if (file == nullptr) close(fd);
  return file;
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
  static TextReader in;
  in.file = fquox2;
  in.end_met = in.at_end = false;
  in.next = in.filled = in.clear = 0;

  // Skip to separator `debut`. The separator test comes before the end
  // test, so a separator that is the data's last line still counts.
  do {
    skip_piece(in, ligne);
    if (is_separator(ligne)) nb_flag++;
  } while (!in.at_end && nb_flag < debut);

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
}
