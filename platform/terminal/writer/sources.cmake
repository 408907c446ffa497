# SPDX-License-Identifier: GPL-2.0-or-later
# The screen writer (writer.h), one file a job.
set(QUOX2_WRITER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/writer_caps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/writer_cells.cpp
  ${CMAKE_CURRENT_LIST_DIR}/writer_frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/writer_glyphs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/writer_motion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/writer_notice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/writer_pens.cpp
  ${CMAKE_CURRENT_LIST_DIR}/writer_scroll.cpp)
