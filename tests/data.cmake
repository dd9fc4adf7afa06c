# The data layer's tests serve spreadsheet sheets from an in-process cpp-httplib server. Debian
# builds cpp-httplib as a shared library with SSL, zlib and brotli support, so its users compile
# with the same definitions (from its pkg-config file) and link it.
if(TARGET game_tests)
  pkg_check_modules(CPP_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
  # zlib makes the compressed bomb of the hostile-server tests.
  find_package(ZLIB REQUIRED)
  target_link_libraries(game_tests PRIVATE PkgConfig::CPP_HTTPLIB ZLIB::ZLIB)
endif()
