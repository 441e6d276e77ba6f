# Gamepads: SDL2's joystick and game controller subsystems only, polled on the message thread.
find_package(SDL2 REQUIRED GLOBAL)
list(APPEND TORVAN_PLATFORM_SOURCES gamepad.cpp)
# The library target exists only once every fragment has been read.
cmake_language(DEFER CALL target_link_libraries torvan_platform PUBLIC SDL2::SDL2)
