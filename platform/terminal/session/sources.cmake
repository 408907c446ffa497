# SPDX-License-Identifier: GPL-2.0-or-later
# The session and the port (session.h): the one writer to the terminal, plain
# output, the signals, the port's reads and waits.
set(QUOX2_SESSION_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/terminal_plain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal_port.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal_session.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal_signals.cpp)
