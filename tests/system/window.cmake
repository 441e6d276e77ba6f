# The real program on a virtual X display, checked as a person would.
find_package(X11)
if(TORVAN_SYSTEM_TESTS AND EXISTS ${PROJECT_SOURCE_DIR}/shell/main.cpp AND X11_FOUND)
  add_executable(close_window close_window.cpp)
  target_link_libraries(close_window PRIVATE X11::X11)
  # The game sizes its client on the first paint; a plain window object keeps the shell's size.
  file(READ ${PROJECT_SOURCE_DIR}/shell/main.cpp _torvan_main)
  if(_torvan_main MATCHES "game/game_window\\.h")
    set(_client_size 420x416)
  else()
    set(_client_size 480x360)
  endif()
  add_test(NAME system_window
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/window_check.sh $<TARGET_FILE:torvan> $<TARGET_FILE:close_window>
                   ${_client_size})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/shell/main.cpp)
  set_tests_properties(system_window PROPERTIES TIMEOUT 90)
endif()
