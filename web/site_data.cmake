# SPDX-License-Identifier: MIT
# Copies the data files the page loads (the settings files, pictures and help library of the
# default installation and of each picture set) from FROM, and the glyph sheet GLYPHS, to TO, and
# lists them in TO/files.txt, one path a line, relative to TO.
file(GLOB_RECURSE found RELATIVE ${FROM} ${FROM}/*.bmp ${FROM}/*.txt ${FROM}/*.HLP)
list(SORT found)
file(MAKE_DIRECTORY ${TO}/glyphs)
file(COPY_FILE ${GLYPHS} ${TO}/glyphs/torvan.glyphs ONLY_IF_DIFFERENT)
set(listing "glyphs/torvan.glyphs\n")
foreach(path ${found})
  if(path STREQUAL "files.txt")
    continue()
  endif()
  get_filename_component(folder ${TO}/${path} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  file(COPY_FILE ${FROM}/${path} ${TO}/${path} ONLY_IF_DIFFERENT)
  string(APPEND listing "${path}\n")
endforeach()
file(WRITE ${TO}/files.txt.new "${listing}")
file(COPY_FILE ${TO}/files.txt.new ${TO}/files.txt ONLY_IF_DIFFERENT)
file(REMOVE ${TO}/files.txt.new)
