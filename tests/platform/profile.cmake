# The profile service on real files, and a writer killed at random moments.
add_executable(profile_test profile_test.cpp)
target_link_libraries(profile_test PRIVATE torvan_platform GTest::gtest)
gtest_discover_tests(profile_test DISCOVERY_TIMEOUT 30)

add_executable(profile_writer profile_writer.cpp)
target_link_libraries(profile_writer PRIVATE torvan_platform)

add_executable(profile_kill_test profile_kill_test.cpp)
target_link_libraries(profile_kill_test PRIVATE torvan_platform GTest::gtest_main)
target_compile_definitions(profile_kill_test PRIVATE PROFILE_WRITER="$<TARGET_FILE:profile_writer>")
add_dependencies(profile_kill_test profile_writer)
gtest_discover_tests(profile_kill_test DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120)
