# SPDX-License-Identifier: GPL-2.0-or-later
# The input decoder (input_decoder.h): pure.
set(QUOX2_DECODER_SOURCES ${CMAKE_CURRENT_LIST_DIR}/input_decoder.cpp)
