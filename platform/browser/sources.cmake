# The browser port, linked into the web page (web/CMakeLists.txt), and the
# page's own files, which platform/browser/make_page.cpp puts into one.
# The page's program starts at the terminal program's own main.
set(QUOX2_BROWSER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/browser_port.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_state.cpp)
set(QUOX2_PAGE_MAKER_SOURCES ${CMAKE_CURRENT_LIST_DIR}/make_page.cpp)
set(QUOX2_PAGE_FILES
  ${CMAKE_CURRENT_LIST_DIR}/page.html
  ${CMAKE_CURRENT_LIST_DIR}/quox2.js)
