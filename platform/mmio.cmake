# Image file services: identification and translated reading of bitmap files (our own reader) and
# of other picture formats (Qt's image reader).
list(APPEND TORVAN_PLATFORM_SOURCES mmio.cpp mmio_qt.cpp bmp_reader.cpp mmio_image.h mmio_test.h bmp_reader.h)
