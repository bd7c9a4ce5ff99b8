# What `cmake --install` puts under the prefix: every program's and every
# tool's executable in bin/, each as mode13-NAME, so that short names such as
# plasma, capture, brew and samples never shadow other commands on a PATH.
# The executables are found in their folders, so a new tool installs
# without an edit here. The README goes to share/doc/mode13.
include(GNUInstallDirs)

function(mode13_install_executables dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      install(PROGRAMS $<TARGET_FILE:${target}> DESTINATION ${CMAKE_INSTALL_BINDIR}
              RENAME mode13-${target})
    endif()
  endforeach()
endfunction()

install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
