# pelund_add_test(NAME <target> SOURCES <files...> [LIBRARIES <libs...>] [LABELS <labels...>]
#                 [TEST_PREFIX <prefix>])
# A GoogleTest program that finds the built plug-in through PELUND_PLUGIN_PATH and may use the
# helpers of tests/support. TEST_PREFIX tells its cases apart in ctest from those of another
# program built from the same sources.
# Cross-built for Windows, it runs under Wine (the toolchain's emulator) labelled `windows`.
include(GoogleTest)

set(pelund_plugin_path "$<TARGET_FILE:PelundPlugin>")
set(PELUND_WINE_ENVIRONMENT)
if(CMAKE_CROSSCOMPILING AND WIN32)
  # Wine's loader resolves Unix paths through its Z: drive.
  string(REPLACE "/" "\\\\" pelund_plugin_path "Z:${PELUND_PLUGIN_OUTPUT}")
  # Quiet and headless: no debug channels, no Mono or Gecko installer dialogs, no display.
  set(PELUND_WINE_ENVIRONMENT
      WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml=" DISPLAY=)
endif()

# pelund_link_plugin_path(<target>): <target> finds the built plug-in through PELUND_PLUGIN_PATH.
function(pelund_link_plugin_path target)
  target_compile_definitions(${target} PRIVATE PELUND_PLUGIN_PATH="${pelund_plugin_path}")
  add_dependencies(${target} PelundPlugin)
endfunction()

function(pelund_add_test)
  cmake_parse_arguments(ARG "" "NAME;TEST_PREFIX" "SOURCES;LIBRARIES;LABELS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE GTest::gtest_main pelund_test_support ${ARG_LIBRARIES})
  pelund_link_plugin_path(${ARG_NAME})
  # Never delivered: line tables are all a failure's trace needs, and compile faster.
  target_compile_options(${ARG_NAME} PRIVATE $<$<CONFIG:RelWithDebInfo>:-g1>)
  if(CMAKE_CROSSCOMPILING)
    # One process per program: under Wine every start costs, so small machines stay fast.
    add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME})
    set_tests_properties(${ARG_NAME} PROPERTIES LABELS "${ARG_LABELS}")
    if(PELUND_WINE_ENVIRONMENT)
      set_property(TEST ${ARG_NAME} APPEND PROPERTY LABELS windows)
      set_tests_properties(${ARG_NAME} PROPERTIES ENVIRONMENT "${PELUND_WINE_ENVIRONMENT}"
                           FIXTURES_REQUIRED wine_prefix)
    endif()
  else()
    gtest_discover_tests(${ARG_NAME} TEST_PREFIX "${ARG_TEST_PREFIX}" PROPERTIES LABELS "${ARG_LABELS}"
                         DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
