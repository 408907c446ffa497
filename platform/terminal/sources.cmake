# The terminal port. The input decoder and the terminfo checker are pure code,
# also built into the tests and the fuzzers on their own.
set(QUOX2_DECODER_SOURCES ${CMAKE_CURRENT_LIST_DIR}/input_decoder.cpp)
set(QUOX2_TERMINFO_CHECK_SOURCES ${CMAKE_CURRENT_LIST_DIR}/terminfo_check.cpp)
set(QUOX2_TERMINAL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/terminal_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal_plain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal_port.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal_session.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal_signals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal_writer.cpp)
