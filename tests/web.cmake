# The web view's tests serve pages from an in-process cpp-httplib server (built as tests/data.cmake
# says) and compare frames with references stored under tests/fixtures/web/.
foreach(t engine_tests game_tests)
  if(TARGET ${t})
    pkg_check_modules(CPP_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
    target_link_libraries(${t} PRIVATE PkgConfig::CPP_HTTPLIB)
    target_compile_definitions(${t} PRIVATE MZ_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  endif()
endforeach()
