# SPDX-License-Identifier: MIT
# The real program started where no display can be opened: one line that says why, status 1.
if(EXISTS ${PROJECT_SOURCE_DIR}/shell/main.cpp)
  add_test(NAME system_no_display COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/no_display_check.sh $<TARGET_FILE:torvan>)
  set_tests_properties(system_no_display PROPERTIES TIMEOUT 120)
endif()
