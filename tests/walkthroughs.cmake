# Every walkthrough in content/walkthroughs runs headless on a fresh data folder; its screenshots
# land in the build's walkthrough-shots folder. A line "#! OPTIONS" in a walkthrough adds
# command-line options (e.g. "#! --scene Demo").
file(GLOB MZ_WALKS CONFIGURE_DEPENDS ${MZ_CONTENT_DIR}/walkthroughs/*.walk)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/walkthrough-shots)
foreach(walk ${MZ_WALKS})
  get_filename_component(name ${walk} NAME_WE)
  file(STRINGS ${walk} opts REGEX "^#! ")
  string(REPLACE "#! " "" opts "${opts}")
  separate_arguments(opts UNIX_COMMAND "${opts}")
  add_test(NAME walkthrough_${name}
    COMMAND sh -c "b=$0; w=$1; shift; d=$(mktemp -d); \"$b\" --headless --data-dir \"$d\" --play \"$w\" \"$@\"; rc=$?; rm -rf \"$d\"; exit $rc"
            $<TARGET_FILE:minamozaka> ${walk} ${opts}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/walkthrough-shots)
endforeach()
