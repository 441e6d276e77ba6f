# The real program played on a virtual X display: title, level intro, play, give up, Sound Off
# from the menu by the keyboard, close. close_window is built by window.cmake.
find_package(X11)
if(TORVAN_SYSTEM_TESTS AND EXISTS ${PROJECT_SOURCE_DIR}/shell/main.cpp AND X11_FOUND AND DEFINED TORVAN_DATA_DIR)
  add_test(NAME system_play
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/play_check.sh $<TARGET_FILE:torvan> $<TARGET_FILE:close_window>
                   ${TORVAN_DATA_DIR})
  set_tests_properties(system_play PROPERTIES TIMEOUT 120)
endif()

# Pause and zoom in the real program, on a larger virtual screen.
if(EXISTS ${PROJECT_SOURCE_DIR}/shell/main.cpp AND X11_FOUND AND DEFINED TORVAN_DATA_DIR)
  add_test(NAME system_pause_zoom
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/pause_zoom_check.sh $<TARGET_FILE:torvan>
                   $<TARGET_FILE:close_window> ${TORVAN_DATA_DIR})
  set_tests_properties(system_pause_zoom PROPERTIES TIMEOUT 120)
endif()
