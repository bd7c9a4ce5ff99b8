# The window end to end: real executables in a virtual X server (Xvfb), keys
# typed with xdotool, the window's pixels read back and compared with the
# headless machine's frames. Runs on window_probe, a program of the tests'
# own, and on plasma when it is part of the build; the screenshot and
# recording hotkeys on gyrate1.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
set(window_e2e_dir ${CMAKE_CURRENT_LIST_DIR})

add_library(window_probe_lib STATIC ${window_e2e_dir}/window_probe/window_probe.cpp)
target_link_libraries(window_probe_lib PUBLIC support)
add_executable(window_probe ${window_e2e_dir}/window_probe/main.cpp)
target_link_libraries(window_probe PRIVATE window_probe_lib host)
set_target_properties(window_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/e2e)

add_executable(window_e2e ${window_e2e_dir}/window_e2e.cpp ${window_e2e_dir}/virtual_display.cpp)
target_include_directories(window_e2e PRIVATE ${window_e2e_dir} ${window_e2e_dir}/..)
target_link_libraries(window_e2e PRIVATE window_probe_lib support child_process PkgConfig::X11
                      GTest::gtest GTest::gtest_main)
target_compile_definitions(window_e2e PRIVATE
  MODE13_WINDOW_PROBE_EXE="$<TARGET_FILE:window_probe>"
  MODE13_LSAN_SUPPRESSIONS="${window_e2e_dir}/lsan_suppressions.txt")
add_dependencies(window_e2e window_probe)
if(TARGET plasma_lib)
  target_link_libraries(window_e2e PRIVATE plasma_lib)
  target_compile_definitions(window_e2e PRIVATE MODE13_E2E_PLASMA_EXE="$<TARGET_FILE:plasma>")
  add_dependencies(window_e2e plasma)
endif()
if(TARGET gyrate1_lib)
  find_package(PNG REQUIRED)
  target_link_libraries(window_e2e PRIVATE gyrate1_lib samples_lib PNG::PNG window window_keys)
  target_compile_definitions(window_e2e PRIVATE MODE13_E2E_GYRATE1_EXE="$<TARGET_FILE:gyrate1>")
  add_dependencies(window_e2e gyrate1)
endif()
gtest_discover_tests(window_e2e WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                     DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 180)

# mode13's reel: the launcher's window moving from effect to effect.
if(TARGET mode13_launcher)
  add_executable(reel_e2e ${window_e2e_dir}/reel_e2e.cpp ${window_e2e_dir}/virtual_display.cpp)
  target_include_directories(reel_e2e PRIVATE ${window_e2e_dir} ${window_e2e_dir}/..)
  target_link_libraries(reel_e2e PRIVATE program_table child_process PkgConfig::X11 GTest::gtest GTest::gtest_main)
  target_compile_definitions(reel_e2e PRIVATE MODE13_E2E_LAUNCHER_EXE="$<TARGET_FILE:mode13_launcher>"
    MODE13_LSAN_SUPPRESSIONS="${window_e2e_dir}/lsan_suppressions.txt")
  add_dependencies(reel_e2e mode13_launcher)
  gtest_discover_tests(reel_e2e WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)

  # Under Debian's real xscreensaver daemon, as an unprivileged user: in the
  # optimised build (the sanitizers' mode13 is the same code, and would run
  # as another user with the test's suppressions out of its reach).
  if(NOT MODE13_SANITIZE)
    add_executable(screensaver_e2e ${window_e2e_dir}/screensaver_e2e.cpp ${window_e2e_dir}/virtual_display.cpp)
    target_include_directories(screensaver_e2e PRIVATE ${window_e2e_dir} ${window_e2e_dir}/..)
    target_link_libraries(screensaver_e2e PRIVATE child_process PkgConfig::X11 GTest::gtest GTest::gtest_main)
    target_compile_definitions(screensaver_e2e PRIVATE MODE13_E2E_LAUNCHER_EXE="$<TARGET_FILE:mode13_launcher>"
      MODE13_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      MODE13_SETTINGS_PAGE="${CMAKE_BINARY_DIR}/desktop/xscreensaver/mode13.xml")
    add_dependencies(screensaver_e2e mode13_launcher desktop_conventions)
    gtest_discover_tests(screensaver_e2e WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                         DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
  endif()
endif()
