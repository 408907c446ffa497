# SPDX-License-Identifier: GPL-2.0-or-later
# The browser port, linked into the web page (web/CMakeLists.txt), and the
# page's own files, which platform/browser/make_page.cpp puts into one.
# The page's program starts at the terminal program's own main.
set(QUOX2_BROWSER_SOURCES ${CMAKE_CURRENT_LIST_DIR}/browser_port.cpp)
set(QUOX2_PAGE_MAKER_SOURCES ${CMAKE_CURRENT_LIST_DIR}/make_page.cpp)
# The template first, then the scripts in the order they run: each of the
# page's parts before quox2.js, which puts them together.
set(QUOX2_PAGE_FILES
  ${CMAKE_CURRENT_LIST_DIR}/page.html
  ${CMAKE_CURRENT_LIST_DIR}/layout.js
  ${CMAKE_CURRENT_LIST_DIR}/touch.js
  ${CMAKE_CURRENT_LIST_DIR}/screen_text.js
  ${CMAKE_CURRENT_LIST_DIR}/quox2.js)
