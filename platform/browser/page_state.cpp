// SPDX-License-Identifier: GPL-2.0-or-later
// What the page reads of the console model between frames, for the address
// it keeps: whether an article is open. The viewer turns a wheel notch into
// several lines while it is open and back to one key as it closes, so that
// is the sign, with no call of the routines' own.
#include <emscripten.h>

#include "platform/console/console_model.h"

extern "C" EMSCRIPTEN_KEEPALIVE int quox2_page_reading() {
  return console.wheel_keys > 1 ? 1 : 0;
}
