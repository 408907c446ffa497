// SPDX-License-Identifier: GPL-2.0-or-later
// Whether a terminfo string with parameters is safe to format: terminfo's
// own interpreter (tiparm) reads a parameter as a string pointer where the
// string says %s or %l, and reads more arguments than it was passed where
// the string refers to them, so an entry written that way would make it
// read memory that is not there. Pure: no terminfo is loaded here.
#pragma once

#include <string>

// True when `cap` can be formatted with `params` integer arguments (1 to
// 9): every %-sequence is one of terminfo's, no parameter is used as a
// string, none beyond `params` is referred to, nothing is popped that was
// not pushed, no division can trap and the conditionals nest. Anything not
// shown safe is refused.
bool terminfo_params_safe(const std::string& cap, int params);
