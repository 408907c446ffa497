// SPDX-License-Identifier: GPL-2.0-or-later
// The data file QUOX02.DAT and one article of it in a fixed line store.
#pragma once

#include <cstdio>

enum {
  ARTICLE_MAX_LINES = 450,
  ARTICLE_LINE_SIZE = 80,  // 78 characters, the line feed, the NUL
  LINES_PER_PAGE = 15,
};

// The data file's one stream: open during a viewing, closed by the viewer.
extern FILE* fquox2;

extern const char* const DATA_FILE_NAME;

// Opens QUOX02.DAT for reading as text, or gives null when it cannot be
// opened or is not a regular file (a folder, a FIFO, a device such as
// /dev/zero: data that may never end). A symbolic link to a regular file is
// one. Never waits for a writer.
FILE* open_data_file();

// Loads article `debut` (the lines after separator number `debut`, up to the
// next separator) into `article` and counts its lines and pages. Leaves
// fquox2 open, or null when the file could not be opened.
void ChargerArticle(int debut, int fin, char article[][ARTICLE_LINE_SIZE], int& nb_ligne_total,
                    int& nb_page_total);

// Shows article `debut` full-screen until Esc or Enter, then puts the screen back.
void EditeurTexte(int debut, int fin);
