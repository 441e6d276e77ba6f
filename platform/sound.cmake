# The beep: DosBeep over Qt Multimedia, played on a thread of its own.
list(APPEND TORVAN_PLATFORM_SOURCES dos.cpp soundplayer.cpp soundtone.cpp)
