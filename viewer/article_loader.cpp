// Picking one article out of the data file. The file is code page 437 text:
// carriage returns vanish, the first Ctrl-Z ends the data, and it is read in
// pieces of at most 78 characters, each piece one line of the article. A
// line whose first byte is 0xED is a separator; separators are counted from
// the start of the file and article n follows separator n.
#include <cstring>

#include "viewer/article.h"

FILE* fquox2 = nullptr;
const char* const DATA_FILE_NAME = "QUOX02.DAT";

namespace {

const unsigned char kSeparator = 0xED;
const int kCtrlZ = 0x1A;
const int kLineLimit = 79;  // read limit, the terminating NUL included

// The stream as a text reader sees it. `at_end` is the end-of-file
// indicator. A read that takes characters and then meets the end of the
// data still delivers them with the indicator clear, and leaves the end for
// the next read to report: so the data's last line is stored even without
// a line feed.
struct TextReader {
  FILE* file;
  bool end_met;  // the end of the data was seen, not yet reported
  bool at_end;
};

// Reads one piece into `ligne`: up to and including a line feed, or 78
// characters. A read that takes nothing leaves `ligne` as it was.
void read_piece(TextReader& in, char* ligne) {
  if (in.end_met || in.file == nullptr) {
    in.at_end = true;
    return;
  }
  int taken = 0;
  while (taken < kLineLimit - 1) {
    int c = getc_unlocked(in.file);  // one reader, one thread: no lock per byte
    if (c == EOF || c == kCtrlZ) {   // a read error ends the data too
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

bool is_separator(const char* ligne) {
  return static_cast<unsigned char>(ligne[0]) == kSeparator;
}

}  // namespace

void ChargerArticle(int debut, int fin, char article[][ARTICLE_LINE_SIZE], int& nb_ligne_total,
                    int& nb_page_total) {
  int nb_flag = 0;
  int valeur = LINES_PER_PAGE;
  char ligne[ARTICLE_LINE_SIZE] = "";
  nb_ligne_total = 0;
  nb_page_total = 0;
  for (int i = 0; i < ARTICLE_MAX_LINES; i++) article[i][0] = '\0';

  fquox2 = std::fopen(DATA_FILE_NAME, "r");
  TextReader in{fquox2, false, false};
  if (fquox2 == nullptr) return;  // nothing to show: an empty article

  // Skip to separator `debut`. The separator test comes before the end
  // test, so a separator that is the data's last line still counts.
  do {
    read_piece(in, ligne);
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
