# SPDX-License-Identifier: MIT
# Draws the art a second time and compares it byte for byte with the build's copy.
#   cmake -DTOOL=... [-DSET=name] -DREFERENCE=dir -DWORK=dir -DFILES=a.bmp,b.bmp -P art_deterministic.cmake
# SET: one of the tool's other picture sets instead of the default one.
string(REPLACE "," ";" FILES "${FILES}")
file(REMOVE_RECURSE ${WORK})
set(set_option)
if(SET)
  set(set_option --set ${SET})
endif()
execute_process(COMMAND ${TOOL} ${set_option} ${WORK} RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "torvan_art failed (${result}): ${errors}")
endif()
foreach(name ${FILES})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${REFERENCE}/${name} ${WORK}/${name}
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(SEND_ERROR "${name} differs from the build's copy: the art is not reproducible")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
