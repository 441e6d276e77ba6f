# The beep: DosBeep over SDL's audio alone, one device for the process.
list(APPEND TORVAN_PLATFORM_SOURCES dos.cpp soundengine.cpp soundtone.cpp sdl_subsystem.cpp)
list(APPEND TORVAN_PLATFORM_LIBRARIES SDL2::SDL2)
