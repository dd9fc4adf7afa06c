# The windowed test runs under a virtual X display.
add_executable(window_tests ${CMAKE_CURRENT_SOURCE_DIR}/window/window_test.cpp)
target_link_libraries(window_tests PRIVATE mz_test_support GTest::gtest_main)
find_program(XVFB_RUN xvfb-run)
if(XVFB_RUN)
  add_test(NAME window_clicks_and_quit COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:window_tests>)
  set_tests_properties(window_clicks_and_quit PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=x11")
endif()
