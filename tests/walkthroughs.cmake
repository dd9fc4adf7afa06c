# Every walkthrough in content/walkthroughs runs headless on a fresh data folder, exactly as
# `minamozaka --headless --play FILE` runs it by hand: the walk file's "#! OPTIONS" lines (e.g.
# "#! --scene Demo") are read by --play itself. Screenshots land in the build's walkthrough-shots.
file(GLOB MZ_WALKS CONFIGURE_DEPENDS ${MZ_CONTENT_DIR}/walkthroughs/*.walk)
foreach(walk ${MZ_WALKS})
  get_filename_component(name ${walk} NAME_WE)
  add_test(NAME walkthrough_${name}
    COMMAND sh -c "d=$(mktemp -d); \"$0\" --headless --data-dir \"$d\" --play \"$1\"; rc=$?; rm -rf \"$d\"; exit $rc"
            $<TARGET_FILE:minamozaka> ${walk})
endforeach()
