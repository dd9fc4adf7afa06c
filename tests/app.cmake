# Whole-program runs of the game binary.
add_test(NAME app_demo_scene_headless_600_frames
  COMMAND minamozaka --headless --scene Demo --frames 600 --data-dir ${CMAKE_BINARY_DIR}/test-data/demo)
# Bad arguments and unknown scenes exit with 2.
add_test(NAME app_bad_arguments_exit_2
  COMMAND sh -c "$0 --frames many; test $? -eq 2" $<TARGET_FILE:minamozaka>)
add_test(NAME app_unknown_scene_exit_2
  COMMAND sh -c "$0 --headless --scene NoSuchScene --data-dir $1; test $? -eq 2" $<TARGET_FILE:minamozaka> ${CMAKE_BINARY_DIR}/test-data/none)
