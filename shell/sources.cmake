# SPDX-License-Identifier: GPL-2.0-or-later
# The command line, the banner and the closing lines. main.cpp is the
# terminal program's entry and installed_issue.cpp is built per program.
set(QUOX2_SHELL_SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup.cpp)
set(QUOX2_MAIN_SOURCES ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
set(QUOX2_INSTALLED_ISSUE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/installed_issue.cpp)
