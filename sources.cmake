# SPDX-License-Identifier: GPL-2.0-or-later
# Every folder's own list of sources, read by the program's build
# (CMakeLists.txt), the page's (web/CMakeLists.txt) and the fuzzers'
# (fuzz/CMakeLists.txt). QUOX2_ROUTINE_SOURCES: the program's routines, the
# same in every build.
include(${CMAKE_CURRENT_LIST_DIR}/platform/console/sources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/platform/device/sources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/platform/terminal/sources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/platform/browser/sources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/shell/sources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/menu/sources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/viewer/sources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/screens/sources.cmake)
set(QUOX2_ROUTINE_SOURCES ${QUOX2_SHELL_SOURCES} ${QUOX2_MENU_SOURCES} ${QUOX2_VIEWER_SOURCES}
  ${QUOX2_SCREENS_SOURCES})
