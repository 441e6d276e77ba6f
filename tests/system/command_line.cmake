# SPDX-License-Identifier: MIT
# The program's options need no display, so they are checked in every build, the package's too.
if(EXISTS ${PROJECT_SOURCE_DIR}/shell/main.cpp)
  add_test(NAME system_command_line
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/command_line_check.sh $<TARGET_FILE:torvan>)
  set_tests_properties(system_command_line PROPERTIES TIMEOUT 60)
endif()
