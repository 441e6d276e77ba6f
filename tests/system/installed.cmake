# SPDX-License-Identifier: MIT
# The build tree installed under another prefix and played from there on a virtual X display.
find_program(XVFB Xvfb)
find_program(XDOTOOL xdotool)
find_program(READELF readelf)
if(TORVAN_SYSTEM_TESTS AND EXISTS ${PROJECT_SOURCE_DIR}/shell/main.cpp AND DEFINED TORVAN_DATA_DIR
   AND XVFB AND XDOTOOL AND READELF AND EXISTS /usr/bin/import)
  add_test(NAME system_relocated
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/relocated_check.sh ${CMAKE_BINARY_DIR} ${CMAKE_INSTALL_BINDIR}
                   ${TORVAN_INSTALL_PROGRAMDIR} ${TORVAN_INSTALL_DATADIR})
  set_tests_properties(system_relocated PROPERTIES TIMEOUT 120)
endif()
