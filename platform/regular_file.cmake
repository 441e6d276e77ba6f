# SPDX-License-Identifier: MIT
# Safe opening of the files the program reads (pictures, settings, help library, profile).
list(APPEND TORVAN_PLATFORM_SOURCES regular_file.cpp regular_file.h)
