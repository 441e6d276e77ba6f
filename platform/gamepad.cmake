# Gamepads: SDL2's joystick and game controller subsystems only, polled on the message thread.
list(APPEND TORVAN_PLATFORM_SOURCES gamepad.cpp)
