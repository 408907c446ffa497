# SPDX-License-Identifier: GPL-2.0-or-later
# The console: the 80 x 25 cell screen and its operations, the mouse driver,
# code page 437. Pure code, no I/O.
set(QUOX2_GLYPH_SOURCES ${CMAKE_CURRENT_LIST_DIR}/glyphs.cpp ${CMAKE_CURRENT_LIST_DIR}/cp437_text.cpp)
set(QUOX2_CONSOLE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/console.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mouse.cpp)
