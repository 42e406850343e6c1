# A Debian package of what `cmake --install` puts in place: the program and its manual page.
# `cpack` in the build folder writes veltra_<version>_<arch>.deb; its Depends line is worked
# out by dpkg-shlibdeps from the libraries the program links.
set(VELTRA_PACKAGE_MAINTAINER "VELTRA developers <veltra@localhost>"
    CACHE STRING "Maintainer named in the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veltra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "change the default transfer protocol in the user records of a Wildcat! 3.x board")
set(CPACK_PACKAGE_DESCRIPTION "An interactive console utility for the sysop of a Wildcat! \
3.x BBS: tag security levels and protocols, pick the replacement protocol by its letter, and \
veltra rewrites in place the protocol byte of every matching user record in ALLUSERS.DAT.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VELTRA_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
