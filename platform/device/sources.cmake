# The device policy, written once over a port: waits, delays, the mouse latch.
set(QUOX2_DEVICE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/device_timing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mouse_latch.cpp)
