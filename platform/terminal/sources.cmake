# SPDX-License-Identifier: GPL-2.0-or-later
# The terminal port, a room for each of its jobs: the screen writer and the
# input decoder (pure), terminfo over them, and the session and port at the
# top. The decoder and the terminfo checker are also built into the tests
# and the fuzzers on their own.
include(${CMAKE_CURRENT_LIST_DIR}/writer/sources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/decoder/sources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/terminfo/sources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/session/sources.cmake)
set(QUOX2_TERMINAL_SOURCES ${QUOX2_TERMINFO_SOURCES} ${QUOX2_SESSION_SOURCES}
  ${QUOX2_WRITER_SOURCES})
