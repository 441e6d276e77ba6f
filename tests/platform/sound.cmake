# The beep against a private PulseAudio server with a null sink, and with no server at all.
add_executable(sound_exit_helper sound_exit_helper.cpp)
target_link_libraries(sound_exit_helper PRIVATE torvan_platform)

add_executable(sound_server_test sound_server_test.cpp)
target_link_libraries(sound_server_test PRIVATE torvan_platform GTest::gtest)
target_compile_definitions(sound_server_test PRIVATE SOUND_EXIT_HELPER="$<TARGET_FILE:sound_exit_helper>")
add_dependencies(sound_server_test sound_exit_helper)
# The minute of beeps about a second apart runs as long as it says.
gtest_discover_tests(sound_server_test DISCOVERY_TIMEOUT 30
                     PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)

add_executable(sound_silent_test sound_silent_test.cpp)
target_link_libraries(sound_silent_test PRIVATE torvan_platform GTest::gtest)
target_compile_definitions(sound_silent_test PRIVATE SOUND_EXIT_HELPER="$<TARGET_FILE:sound_exit_helper>")
add_dependencies(sound_silent_test sound_exit_helper)
gtest_discover_tests(sound_silent_test DISCOVERY_TIMEOUT 30
                     PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 60)
