// SPDX-License-Identifier: GPL-2.0-or-later
// What the screen writer may send to the terminal: its own control
// sequences and printable text, nothing that a cell's bytes could smuggle
// through (no OSC or DCS string, no C1 control, no other control byte).
#pragma once

#include <string>
#include <string_view>

// The allowed forms:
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

// The last column's rule (testing/pending_wrap.h), over the frames one
// terminal `cols` wide is sent: wrap_rule_start before the first frame,
// then "" for each frame while no backspace, CUF, CUB, HPR or line feed
// came while the cursor waited in the last column, else what came.
void wrap_rule_start(int cols);
std::string wrap_rule_broken(std::string_view bytes);

// Runs the check on known good and bad output; aborts if it misjudges one.
void output_check_self_test();
