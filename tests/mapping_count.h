// SPDX-License-Identifier: GPL-2.0-or-later
// The mappings the routines ask for (console_map) and give back
// (console_unmap), seen at their calls: the unit tests are linked with
// --wrap for both, and every call goes on to the real one.
#pragma once

#include <cstddef>
#include <map>

// Mappings made so far.
int mappings_made();
// Those not given back yet, by address, with their size: one given back
// with another size than it was made with stays here.
const std::map<void*, std::size_t>& mappings_held();
