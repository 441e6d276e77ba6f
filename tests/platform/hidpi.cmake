# The client's picture at device pixel ratios asked for by QT_SCALE_FACTOR, one entry per factor:
# whole factors, fractional ones that round up and down, and 1 for the unscaled case.
add_executable(hidpi_tests hidpi_test.cpp)
target_link_libraries(hidpi_tests PRIVATE torvan_test_support GTest::gtest_main)
foreach(_factor 1 1.25 1.5 2 2.5)
  add_test(NAME hidpi.scale_${_factor} COMMAND hidpi_tests)
  set_tests_properties(hidpi.scale_${_factor} PROPERTIES
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=${_factor}" TIMEOUT 60)
endforeach()
