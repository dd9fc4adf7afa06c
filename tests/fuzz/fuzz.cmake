# Fuzz harnesses (libFuzzer entry points in tests/fuzz/*_fuzz.cpp), each with a seed corpus in
# tests/fuzz/corpus/<name>/.
# - Every build with tests replays each corpus once through a plain main (replay_main.cpp): a
#   fast CTest entry "fuzz_replay_<name>", no clang needed.
# - A build configured with -DMZ_FUZZ=ON and clang builds the real fuzzers "fuzz_<name>"
#   (-fsanitize=fuzzer,address,undefined); see tests/fuzz/README.md for the commands.
set(MZ_FUZZ_DIR ${CMAKE_SOURCE_DIR}/tests/fuzz)
set(MZ_FUZZ_NAMES csv_reader serif_sheet hint_sheet settings_json scene_json walk_file bundle_reader seed_sheet)
foreach(name ${MZ_FUZZ_NAMES})
  if(MZ_FUZZ)
    add_executable(fuzz_${name} ${MZ_FUZZ_DIR}/${name}_fuzz.cpp)
    target_link_libraries(fuzz_${name} PRIVATE mz_game)
    target_include_directories(fuzz_${name} PRIVATE ${MZ_FUZZ_DIR})
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  elseif(MZ_TESTS)
    add_executable(fuzz_${name}_replay ${MZ_FUZZ_DIR}/${name}_fuzz.cpp ${MZ_FUZZ_DIR}/replay_main.cpp)
    target_link_libraries(fuzz_${name}_replay PRIVATE mz_game)
    target_include_directories(fuzz_${name}_replay PRIVATE ${MZ_FUZZ_DIR})
    add_test(NAME fuzz_replay_${name} COMMAND fuzz_${name}_replay ${MZ_FUZZ_DIR}/corpus/${name})
    set_tests_properties(fuzz_replay_${name} PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
  endif()
endforeach()
