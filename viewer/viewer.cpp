// SPDX-License-Identifier: GPL-2.0-or-later
// The article viewer: one article full-screen, fifteen lines at a time in
// the text window (1,9)-(77,23), scrolled by line and page with the keys or
// by holding the left button on the scroll bar's arrows (79,9) and (79,23).
// The bottom row shows "line <bottom line> of <lines>" and "page <page of
// the bottom line> of <pages>".
#include "platform/console/console.h"
#include "platform/console/keys.h"
#include "screens/images.h"
#include "viewer/article.h"

namespace {

const int kTextTop = 9, kTextBottom = 23, kTextRight = 77;
const int kArrowColumn = 79, kArrowUpRow = 9, kArrowDownRow = 23;
const int kStatusRow = 25;
const int kLineField = 28, kLinesField = 35, kPageField = 71, kPagesField = 77;
const int kLeftButton = 0;
const int kWheelLines = 3;  // as terminals scroll text by a notch

void write_number(int column, int value) {
  textcolor(LIGHTGRAY);
  gotoxy(column, kStatusRow);
  cprintf("%3d", value);
}

void write_line(int row, const char* line) {
  textcolor(WHITE);
  gotoxy(1, row);
  cprintf("%s", line);
}

// What a viewing keeps between passes of its loop.
struct Viewing {
  int debut;  // the article's number, from 1
  char (*article)[ARTICLE_LINE_SIZE];
  int nb_ligne_total, nb_page_total;
  int min, ctr_ligne, ctr_page, valeur;
  int choix;
  int posx, posy;
  REGS regs;
};

bool held_on(const Viewing& v, int row) {
  return CheckBit(v.regs.bx, kLeftButton) && v.posx == kArrowColumn && v.posy == row;
}

void show_position(const Viewing& v) {
  write_number(kLineField, v.ctr_ligne);
  write_number(kPageField, v.ctr_page);
  console_shows(SHOWS_ARTICLE, v.debut, v.ctr_ligne);
}

// One line up; `own_page_test` is false for the steps of a page move,
// which set the page number once themselves.
void line_step_up(Viewing& v, bool own_page_test) {
  HideMouse();
  window(1, kTextTop, kTextRight, kTextBottom);
  gotoxy(1, 1);
  insline();
  window(1, 1, 80, 25);
  v.min--;
  v.ctr_ligne--;
  write_line(kTextTop, v.article[v.min]);
  if (own_page_test && v.ctr_ligne <= v.valeur - LINES_PER_PAGE) {
    v.ctr_page--;
    v.valeur -= LINES_PER_PAGE;
  }
  show_position(v);
  v.choix = 0;
  ShowMouse();
  if (held_on(v, kArrowUpRow)) delay(35);
}

void line_step_down(Viewing& v, bool own_page_test) {
  HideMouse();
  window(1, kTextTop, kTextRight, kTextBottom);
  gotoxy(1, 1);
  delline();
  v.min++;
  window(1, 1, 80, 25);
  write_line(kTextBottom, v.article[v.ctr_ligne]);
  v.ctr_ligne++;
  if (own_page_test && v.ctr_ligne > v.valeur) {
    v.ctr_page++;
    v.valeur += LINES_PER_PAGE;
  }
  show_position(v);
  v.choix = 0;
  ShowMouse();
  if (held_on(v, kArrowDownRow)) delay(35);
}

void page_up(Viewing& v) {
  v.valeur -= LINES_PER_PAGE;
  v.ctr_page--;
  int j = v.ctr_ligne - v.valeur;
  for (int step = 0; step < j; step++) line_step_up(v, false);
}

void page_down(Viewing& v) {
  int j;
  if (v.nb_ligne_total <= v.valeur) {
    j = v.nb_ligne_total - v.ctr_ligne;  // the last line is on this page
  } else {
    j = v.valeur + 1 - v.ctr_ligne;
    v.ctr_page++;
    v.valeur += LINES_PER_PAGE;
  }
  for (int step = 0; step < j; step++) line_step_down(v, false);
}

// A command whose condition does not hold leaves `choix` as it is.
void run_command(Viewing& v) {
  switch (v.choix) {
    case KEY_UP:
      if (v.min > 0) line_step_up(v, true);
      break;
    case KEY_DOWN:
      if (v.ctr_ligne < v.nb_ligne_total) line_step_down(v, true);
      break;
    case KEY_PGUP:
      if (v.ctr_ligne > LINES_PER_PAGE) page_up(v);
      break;
    case KEY_PGDN:
      if (v.ctr_ligne < v.nb_ligne_total) page_down(v);
      break;
    default:
      break;
  }
}

using LineStore = char[ARTICLE_MAX_LINES][ARTICLE_LINE_SIZE];
LineStore line_store_reserve;

// The line store is mapped for one viewing and given back after it: on the
// stack its 36,000 bytes would stay resident in every reader that has read
// an article once. Where no mapping is to be had, a static store serves.
char (*map_line_store())[ARTICLE_LINE_SIZE] {
  void* store = console_map(sizeof(LineStore));
  if (store == nullptr) return line_store_reserve;
  return static_cast<char(*)[ARTICLE_LINE_SIZE]>(store);
}

void unmap_line_store(char (*article)[ARTICLE_LINE_SIZE]) {
  if (article != line_store_reserve) console_unmap(article, sizeof(LineStore));
}

}  // namespace

void EditeurTexte(int debut, int fin) {
  char(*article)[ARTICLE_LINE_SIZE] = map_line_store();
  unsigned char ecran[4000];
  Viewing v{};
  v.debut = debut;
  v.article = article;
  v.min = 0;
  v.choix = 0;
  v.posx = v.posy = 0;
  v.ctr_ligne = v.ctr_page = 1;
  v.valeur = LINES_PER_PAGE;

  gettext(1, 1, 80, 25, ecran);
  puttext(1, 1, 80, 25, image_viewer());
  console_wheel_keys(kWheelLines);
  ChargerArticle(debut, fin, article, v.nb_ligne_total, v.nb_page_total);
  write_number(kLinesField, v.nb_ligne_total);
  write_number(kPagesField, v.nb_page_total);

  v.ctr_ligne = v.nb_ligne_total < LINES_PER_PAGE ? v.nb_ligne_total : LINES_PER_PAGE;
  for (int i = 0; i < v.ctr_ligne; i++) {
    write_line(kTextTop + i, article[i]);
    write_number(kLineField, i + 1);
  }
  ShowMouse();
  write_number(kPageField, v.ctr_page);
  console_shows(SHOWS_ARTICLE, debut, v.ctr_ligne);
  v.valeur = LINES_PER_PAGE;

  while (v.choix != KEY_ESC && v.choix != KEY_ENTER) {
    if (kbhit()) v.choix = bioskey(0);
    if (CheckBit(v.regs.bx, kLeftButton)) {
      if (v.posx == kArrowColumn && v.posy == kArrowUpRow) v.choix = KEY_UP;
      if (v.posx == kArrowColumn && v.posy == kArrowDownRow) v.choix = KEY_DOWN;
    }
    run_command(v);
    v.regs.ax = 3;
    int86(MOUSE_INTERRUPT, &v.regs, &v.regs);
    v.posx = v.regs.cx / 8 + 1;
    v.posy = v.regs.dx / 8 + 1;
  }

  if (fquox2 != nullptr) {  // no stream when the file could not be opened
    std::fclose(fquox2);
    fquox2 = nullptr;
  }
  puttext(1, 1, 80, 25, ecran);
  console_wheel_keys(1);
  unmap_line_store(article);
}
