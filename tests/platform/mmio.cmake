# The image file services on real files, without any Qt application object.
add_executable(mmio_test mmio_test.cpp)
target_link_libraries(mmio_test PRIVATE torvan_platform GTest::gtest_main)
target_compile_definitions(mmio_test PRIVATE TORVAN_IMAGE_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures/images")
gtest_discover_tests(mmio_test DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 60)
