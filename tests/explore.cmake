# The explorer's own test: a fixture stage with a trap proves that a dead end is found and reported.
if(TARGET mz_explore_core)
  file(GLOB MZ_EXPLORE_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/explore/*.cpp)
  add_executable(explore_tests ${MZ_EXPLORE_TEST_SOURCES})
  target_link_libraries(explore_tests PRIVATE mz_explore_core mz_test_support GTest::gtest_main)
  gtest_discover_tests(explore_tests DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;TMPDIR=${MZ_TEST_TMP}"
               FIXTURES_REQUIRED mz_temp_folder TIMEOUT 240)
endif()
