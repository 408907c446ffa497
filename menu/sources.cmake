# SPDX-License-Identifier: GPL-2.0-or-later
# The menu: the table of contents, its keys and mouse, the exit box.
set(QUOX2_MENU_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exit_and_mode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mouse_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tableau.cpp)
# The table of contents alone, which the page maker links in.
set(QUOX2_CONTENTS_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tableau.cpp)
