# SPDX-License-Identifier: MIT
# The real program started from folders whose initial.txt is a pipe, a link to /dev/zero, a folder
# or a file far too large: each time its window appears, it closes with 0, and no file changes.
# close_window is built by window.cmake.
find_package(X11)
if(EXISTS ${PROJECT_SOURCE_DIR}/shell/main.cpp AND X11_FOUND)
  add_test(NAME system_special_settings
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/special_settings_check.sh $<TARGET_FILE:torvan>
                   $<TARGET_FILE:close_window>)
  set_tests_properties(system_special_settings PROPERTIES TIMEOUT 120)
endif()
