# SPDX-License-Identifier: MIT
# The real program as a native Wayland client of a headless sway.
find_program(SWAY sway)
find_program(WTYPE wtype)
find_program(GRIM grim)
find_program(JQ jq)
if(TORVAN_SYSTEM_TESTS AND EXISTS ${PROJECT_SOURCE_DIR}/shell/main.cpp AND DEFINED TORVAN_DATA_DIR
   AND SWAY AND WTYPE AND GRIM AND JQ AND EXISTS /usr/bin/compare)
  add_test(NAME system_wayland
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/wayland_check.sh $<TARGET_FILE:torvan> ${TORVAN_DATA_DIR})
  set_tests_properties(system_wayland PROPERTIES TIMEOUT 90)
endif()
