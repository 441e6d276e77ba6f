# Window services: application, queue, windows, input, timers, menus, boxes and frame sizing.
list(APPEND TORVAN_PLATFORM_SOURCES win_core.cpp win_widgets.cpp win_input.cpp win_frame.cpp win_box.cpp
     win_changes.cpp
     win_state.h win_widgets.h)
