# SPDX-License-Identifier: GPL-2.0-or-later
# The screen pictures: readable sources in art/, made into arrays at build
# time by make_images.cpp; mode.cpp picks the pair in use.
set(QUOX2_SCREENS_SOURCES ${CMAKE_CURRENT_LIST_DIR}/mode.cpp)
set(QUOX2_IMAGE_MAKER_SOURCES ${CMAKE_CURRENT_LIST_DIR}/make_images.cpp)
set(QUOX2_ART ${CMAKE_CURRENT_LIST_DIR}/art)
set(QUOX2_PICTURE_FILES
  ${QUOX2_ART}/quox2asc.txt ${QUOX2_ART}/quox2ans.txt
  ${QUOX2_ART}/viewasc.txt ${QUOX2_ART}/viewans.txt)
set(QUOX2_PICTURE_ARGS
  QUOX2ASC=${QUOX2_ART}/quox2asc.txt QUOX2ANS=${QUOX2_ART}/quox2ans.txt
  VIEWASC=${QUOX2_ART}/viewasc.txt VIEWANS=${QUOX2_ART}/viewans.txt)
