# tools/setup.sh: a failing step says what failed and what to try, and exits non-zero. Only the
# art step runs, in a scratch copy, against an unreachable registry: quick, installs nothing.
add_test(NAME setup_art_step_fails_clearly
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/tools/setup_art_step_fails_clearly.sh ${CMAKE_SOURCE_DIR})
set_tests_properties(setup_art_step_fails_clearly PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60)
