# The profile: values in an INI file of our own format, written atomically.
list(APPEND TORVAN_PLATFORM_SOURCES prf.cpp prfini.cpp)
