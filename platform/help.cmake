# Help: the help library reader, the viewer window and F1 in the frames.
list(APPEND TORVAN_PLATFORM_SOURCES help.cpp helpbrowser.cpp helpinstance.cpp helpkeyfilter.cpp helplibrary.cpp
     helpviewer.cpp)
# The installed data folder is one of the places a help library is looked for: where it was
# configured, and under the program's prefix in a moved installation.
set_source_files_properties(help.cpp PROPERTIES COMPILE_DEFINITIONS
                            "TORVAN_DATADIR=\"${CMAKE_INSTALL_PREFIX}/${TORVAN_INSTALL_DATADIR}\";TORVAN_INSTALL_PROGRAMDIR=\"${TORVAN_INSTALL_PROGRAMDIR}\";TORVAN_INSTALL_DATADIR=\"${TORVAN_INSTALL_DATADIR}\"")
