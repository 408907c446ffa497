// SPDX-License-Identifier: GPL-2.0-or-later
// The table of contents: section (17 characters), title (40) and author
// (18), padded with blanks, 75 characters and two NULs. Entry k is article
// k + 1 of the data file.
#include "menu/menu.h"

// Holds the text of the menu's rows, which the menu prints whole with "%s", so a row needs its
// closing NUL and may contain a percent sign. The index is also what opens an article: row 5, "c++
// exposition reviews", leads to EditeurTexte(6, 7), so reordering rows changes which article each
// one opens. Printed from column 2, 75 characters end at column 76, inside the list window that
// ends at 77. The highlight stops at TABLE_ENTRIES - 1; with fewer rows than that count the rest
// would be empty strings the highlight could still reach.
const char tableau[TABLE_ENTRIES][TABLE_ENTRY_SIZE] = {
    "editorial        disclamer                               the staff         ",
    "editorial        word from the editor                    n0mad             ",
    "comments         comments from people                    our readers       ",
    "hacking          simple hack                             Kestrel           ",
    "hacking          unix for dummie                         Kestrel           ",
    "hacking          c++ exposition reviews                  Vortex            ",
    "hacking          polymorphism II                         Vortex            ",
    "hacking          hacked port list                        Null Pointer      ",
    "hacking          hacking a web page                      Null Pointer      ",
    "hacking          ssi weakness                            Kestrel           ",
    "hacking          manifesto II                            n0mad             ",
    "phreaking        way of blueboxing in france             Phlux             ",
    "phreaking        some others stuff                       Phlux             ",
    "phreaking        fcc tricking                            Dial Tone         ",
    "miscellaneous    ascii add of 514 h/p boards             Sk4rab            ",
    "miscellaneous    clap! clap! thanks alot                 the staff         ",
    "miscellaneous    last word about quoxmerindal            n0mad             ",
    "help             about quoxmerindal magazine             the staff         ",
    "help             word of the programmor                  Vortex            ",
    "help             quoxmerindal quick-help                 Vortex            ",
    "help             quoxmer command line                    Vortex            ",
};
