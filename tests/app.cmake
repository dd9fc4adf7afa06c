# Whole-program runs of the game binary.
add_test(NAME app_demo_scene_headless_600_frames
  COMMAND minamozaka --headless --scene Demo --frames 600 --data-dir ${CMAKE_BINARY_DIR}/test-data/demo)
# Bad arguments and unknown scenes exit with 2.
add_test(NAME app_bad_arguments_exit_2
  COMMAND sh -c "$0 --frames many; test $? -eq 2" $<TARGET_FILE:minamozaka>)
add_test(NAME app_unknown_scene_exit_2
  COMMAND sh -c "$0 --headless --scene NoSuchScene --data-dir $1; test $? -eq 2" $<TARGET_FILE:minamozaka> ${CMAKE_BINARY_DIR}/test-data/none)
# A failing walkthrough step exits 1 and names its line and the reason.
add_test(NAME app_walkthrough_failure_names_line
  COMMAND sh -c "d=$(mktemp -d); out=$(\"$0\" --headless --scene Demo --data-dir \"$d\" --play \"$1\" 2>&1); rc=$?; rm -rf \"$d\"; echo \"$out\"; test $rc -eq 1 && echo \"$out\" | grep -q 'fails_on_line_3.walk:3: expect log'"
          $<TARGET_FILE:minamozaka> ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/fails_on_line_3.walk)
# Without any display (no DISPLAY, no Wayland, no other video device) a windowed start says so,
# suggests --headless and exits with 2 instead of running invisibly. A machine with a console
# video device (/dev/dri) could open a real window: the test does not apply there.
add_test(NAME app_no_display_exit_2
  COMMAND sh -c "test -e /dev/dri && exit 77; d=$(mktemp -d); out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \"$0\" --frames 1 --data-dir \"$d\" 2>&1); rc=$?; rm -rf \"$d\"; echo \"$out\"; test $rc -eq 2 && echo \"$out\" | grep -q 'no usable video device' && echo \"$out\" | grep -q -- '--headless'"
          $<TARGET_FILE:minamozaka>)
set_tests_properties(app_no_display_exit_2 PROPERTIES SKIP_RETURN_CODE 77)
# A damaged save: the next start sets it aside, seeds afresh and the title shows one dialog.
add_test(NAME app_damaged_save_is_reset_with_a_dialog
  COMMAND sh -c "d=$(mktemp -d); \"$0\" --headless --data-dir \"$d\" --frames 60 >/dev/null 2>&1 && head -c 3000 /dev/urandom > \"$d/minamozaka.db\" && \"$0\" --headless --data-dir \"$d\" --play \"$1\"; rc=$?; ls \"$d\" | grep -q 'minamozaka.db.damaged-' || rc=9; rm -rf \"$d\"; exit $rc"
          $<TARGET_FILE:minamozaka> ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/damaged_save_dialog.walk)
