// SPDX-License-Identifier: GPL-2.0-or-later
// The programs run in an 80 x 25 pseudo-terminal watched through libvterm:
// testing/vterm_session.h, what it wrote, when each piece came, and the
// screen the emulator makes of it.
#pragma once

#include "testing/vterm_session.h"

namespace bench {

using testkit::Chunk;
using testkit::Clock;
using testkit::StartOptions;
using Terminal = testkit::VtermSession;

}  // namespace bench
