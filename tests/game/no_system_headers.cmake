# SPDX-License-Identifier: MIT
# Fails when a source file in FOLDER includes one of the operating system's headers that the kit
# stands in front of (processes, accounts); lists each such include.
# Usage: cmake -DFOLDER=... -P no_system_headers.cmake
file(GLOB_RECURSE sources ${FOLDER}/*.cpp ${FOLDER}/*.h)
set(found "")
foreach(source ${sources})
  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*<(unistd|spawn|pwd|sys/wait)\\.h>")
  foreach(line ${lines})
    list(APPEND found "${source}: ${line}")
  endforeach()
endforeach()
list(LENGTH sources count)
if(count EQUAL 0)
  message(FATAL_ERROR "no sources in ${FOLDER}")
endif()
if(found)
  # One include a line as it stands: an error's text is wrapped at a width, which would break a
  # long path's line apart.
  list(JOIN found "\n" listed)
  message(NOTICE "system headers the kit stands for:\n${listed}")
  message(FATAL_ERROR "the kit's system headers are included in ${FOLDER}")
endif()
