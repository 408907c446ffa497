# SPDX-License-Identifier: GPL-2.0-or-later
# Terminfo (terminfo.h): what the terminal is, over libtinfo, and the
# checker of its parameter strings, pure.
set(QUOX2_TERMINFO_CHECK_SOURCES ${CMAKE_CURRENT_LIST_DIR}/terminfo_check.cpp)
set(QUOX2_TERMINFO_SOURCES ${CMAKE_CURRENT_LIST_DIR}/terminal_info.cpp)
