# SPDX-License-Identifier: GPL-2.0-or-later
# The device policy, written once over a port: waits, delays, the mouse
# latch. The file calls are apart: the loader's fuzzer takes them alone.
set(QUOX2_FILE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/files.cpp)
set(QUOX2_DEVICE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/device_timing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mouse_latch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/policy.cpp
  ${QUOX2_FILE_SOURCES})
