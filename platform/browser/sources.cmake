# SPDX-License-Identifier: GPL-2.0-or-later
# The browser port, linked into the web page (web/CMakeLists.txt), and the
# page's own files, which the page maker (web/make_page.cpp) puts into one.
# The page's program starts at the terminal program's own main.
set(QUOX2_BROWSER_SOURCES ${CMAKE_CURRENT_LIST_DIR}/browser_port.cpp)
# The PC key codes by key, from which the page maker writes the page's key map.
set(QUOX2_KEY_TABLE ${CMAKE_CURRENT_LIST_DIR}/key_table.h
  ${CMAKE_CURRENT_LIST_DIR}/../console/keys.h)
# The page (page/): the template first, then the scripts in the order they
# run, one job each, under the one namespace quox2page: each of the page's
# parts before quox2.js, which puts them together.
set(QUOX2_PAGE_SCRIPTS
  ${CMAKE_CURRENT_LIST_DIR}/page/key_codes.js
  ${CMAKE_CURRENT_LIST_DIR}/page/cells.js
  ${CMAKE_CURRENT_LIST_DIR}/page/input.js
  ${CMAKE_CURRENT_LIST_DIR}/page/address.js
  ${CMAKE_CURRENT_LIST_DIR}/page/issue.js
  ${CMAKE_CURRENT_LIST_DIR}/page/program.js
  ${CMAKE_CURRENT_LIST_DIR}/page/layout.js
  ${CMAKE_CURRENT_LIST_DIR}/page/touch.js
  ${CMAKE_CURRENT_LIST_DIR}/page/screen_text.js
  ${CMAKE_CURRENT_LIST_DIR}/page/quox2.js)
set(QUOX2_PAGE_FILES ${CMAKE_CURRENT_LIST_DIR}/page/page.html ${QUOX2_PAGE_SCRIPTS})
