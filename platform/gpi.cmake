# Drawing services: device contexts, presentation spaces, bitmaps, transfers, lines, boxes, text.
list(APPEND TORVAN_PLATFORM_SOURCES gpi_handles.cpp gpi_bitmap.cpp gpi_blit.cpp gpi_draw.cpp gpi_text.cpp
     gpi_window.cpp)
