// SPDX-License-Identifier: GPL-2.0-or-later
// The program's entry: the command line, the start-up banner and the shutdown.
#pragma once

#include <cstdint>

extern const char* const TITLE_LINE;
extern const char* const CREDITS_LINE;

// The whole run; returns the exit status: 0 after the help text or a
// normal run, 1 when the data file is missing or there is no terminal.
int quox2_main(int switche, char* ligne[]);

// Writes the banner, names the adapter, detects the mouse into `mouse`
// and pauses 700 ms.
void Introduction(uint16_t& mouse);

// The folder `make install` put the bundled issue in, or "" when unknown.
const char* installed_issue_folder();
