# SPDX-License-Identifier: GPL-2.0-or-later
# The terminal port. The input decoder and the terminfo checker are pure code,
# also built into the tests and the fuzzers on their own.
set(QUOX2_DECODER_SOURCES ${CMAKE_CURRENT_LIST_DIR}/input_decoder.cpp)
set(QUOX2_TERMINFO_CHECK_SOURCES ${CMAKE_CURRENT_LIST_DIR}/terminfo_check.cpp)
# The screen writer (terminal_writer.h), one file a job.
set(QUOX2_WRITER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/writer_caps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/writer_cells.cpp
  ${CMAKE_CURRENT_LIST_DIR}/writer_frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/writer_glyphs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/writer_motion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/writer_notice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/writer_pens.cpp
  ${CMAKE_CURRENT_LIST_DIR}/writer_scroll.cpp)
set(QUOX2_TERMINAL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/terminal_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal_plain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal_port.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal_session.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal_signals.cpp
  ${QUOX2_WRITER_SOURCES})
