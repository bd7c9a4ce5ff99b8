# A Debian package of what `cmake --install` installs, under /usr:
# `cpack -G DEB` in a build folder writes mode13_VERSION_ARCH.deb there.
# Its dependencies are the shared libraries the executables link, as
# dpkg-shlibdeps finds them; ffmpeg, which only videos need, is recommended.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mode13)
set(CPACK_PACKAGE_VENDOR mode13)
set(CPACK_PACKAGE_CONTACT "mode13 developers <mode13@example.org>")
# Debug symbols stay in the build tree; the package ships stripped commands.
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "seven VGA mode-13h graphics effects, with a recorder")
# One line of the long description each (Debian wants them under 80 columns).
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "mode13 shows gyrate1..4, wobbler1, ripples and plasma in one window, one"
  "after another, or one of them on a photo of your own; each is also a"
  "mode13-NAME command. mode13-capture records any of them headless as PNG,"
  "GIF or video; mode13-brew writes the data plasma plays, mode13-samples the"
  "sample pictures, mode13-picture turns a photo into one.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ffmpeg)
include(CPack)
