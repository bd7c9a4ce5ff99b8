# What `cmake --install` puts under the prefix: every program's and every
# tool's executable in bin/, each as mode13-NAME, so that short names such as
# plasma, capture, brew and samples never shadow other commands on a PATH.
# The executables are found in their folders, so a new tool installs
# without an edit here. The README and the user's manual go to share/doc/mode13.
include(GNUInstallDirs)

function(mode13_install_executables dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      install(PROGRAMS $<TARGET_FILE:${target}> DESTINATION ${CMAKE_INSTALL_BINDIR}
              RENAME mode13-${target})
      # A renamed file is no target to install: strip it as `--strip`
      # (and so the package) would strip a target.
      install(CODE "if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/mode13-${target}\" COMMAND_ERROR_IS_FATAL ANY)
      endif()")
    endif()
  endforeach()
endfunction()

# The installed README and user's manual give the installed commands:
# build/release/bin/NAME becomes mode13-NAME (and the launcher plain mode13).
foreach(doc README.md docs/usage.md)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${doc})
  file(READ ${CMAKE_SOURCE_DIR}/${doc} text)
  string(REGEX REPLACE "build/release/bin/([a-z0-9]+)" "mode13-\\1" text "${text}")
  string(REPLACE "mode13-mode13" "mode13" text "${text}")
  string(REPLACE "(docs/usage.md)" "(usage.md)" text "${text}")
  get_filename_component(leaf ${doc} NAME)
  file(WRITE ${CMAKE_BINARY_DIR}/installed/${leaf} "${text}")
  install(FILES ${CMAKE_BINARY_DIR}/installed/${leaf} DESTINATION ${CMAKE_INSTALL_DOCDIR})
endforeach()
