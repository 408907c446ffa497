# SPDX-License-Identifier: GPL-2.0-or-later
# The viewer and the data file's loader.
set(QUOX2_LOADER_SOURCES ${CMAKE_CURRENT_LIST_DIR}/article_loader.cpp)
set(QUOX2_VIEWER_SOURCES ${CMAKE_CURRENT_LIST_DIR}/viewer.cpp ${QUOX2_LOADER_SOURCES})
