// SPDX-License-Identifier: GPL-2.0-or-later
// What quox2 may send to the terminal, read with the one escape tokenizer
// (escapes.h): the screen writer's own control sequences and printable
// text, nothing that a cell's bytes or a data file could smuggle through
// (no OSC or DCS string, no C1 control, no other control byte). The fuzz
// targets judge the writer's output alone; the end-to-end tests a whole
// run's, beside an ordinary run's.
#pragma once

#include <string>
#include <string_view>

namespace testkit {

// The writer's forms:
//  - CSI with parameters of digits, ';' and '?' only, ending in one of the
//    finals the writer's terminfo strings use (m H J K h l d G r t X b @ P L M
//    A B C D S T);
//  - ESC ( B, ESC ( 0 and ESC ) 0 (character sets), ESC 7 and ESC 8 (cursor
//    save), ESC = and ESC > (keypad), ESC M (reverse index, which the writer
//    uses to scroll);
//  - CR, LF and BS;
//  - printable ASCII, and with `utf8` well-formed UTF-8 of characters that
//    are printable in the current locale and not C1 controls.
// Returns "" when every byte is one of these, else a description of the
// first one that is not.
std::string first_foreign_output(std::string_view bytes, bool utf8);

// A whole run's output `log` beside `own`, what the same program sent on
// an ordinary issue walked the same way. Besides the writer's forms (above)
// it may hold the bell and whatever escape sequence, string or control byte
// `own` holds, sequences compared by their form (numbers counted as one
// '#', private modes as they are). The sequences that change the terminal
// itself (modes set or reset, CSI h and l; window operations, CSI t; all
// private ones, CSI ?) are allowed only in the forms `own` has. Printable
// is judged in a UTF-8 locale, whichever one the caller runs in. Returns ""
// when all of `log` is allowed, else a description of the first byte that
// is not.
std::string first_foreign_run_output(std::string_view own, std::string_view log, bool utf8);

// The last column's rule (testing/pending_wrap.h), over the frames one
// terminal `cols` wide is sent: wrap_rule_start before the first frame,
// then "" for each frame while no backspace, CUF, CUB, HPR or line feed
// came while the cursor waited in the last column, else what came.
void wrap_rule_start(int cols);
std::string wrap_rule_broken(std::string_view bytes);

// Runs the checks on known good and bad output: "" when each was judged
// right, else the cases misjudged, one a line.
std::string output_check_self_test();

}  // namespace testkit
