# The user's data folder, atomic writes and bounded reads of whole files.
list(APPEND TORVAN_PLATFORM_SOURCES datafile.cpp)
