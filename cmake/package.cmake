# A Debian package of what `cmake --install` installs, under /usr:
# `cpack -G DEB` in a build folder writes mode13_VERSION_ARCH.deb there.
# Its dependencies are the shared libraries the executables link, as
# dpkg-shlibdeps finds them; ffmpeg, which only videos need, is recommended.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mode13)
set(CPACK_PACKAGE_VENDOR mode13)
set(CPACK_PACKAGE_CONTACT "mode13 maintainers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "seven VGA mode-13h graphics effects, with a recorder")
set(CPACK_PACKAGE_DESCRIPTION
    "gyrate1..4, wobbler1, ripples and plasma as mode13-NAME commands, each showing its effect in a window. mode13-capture records any of them headless as PNG, GIF or video; mode13-brew writes the data plasma plays, mode13-samples the sample pictures.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ffmpeg)
include(CPack)
