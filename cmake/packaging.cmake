# A Debian package of what `cmake --install` puts in place: the program, its manual page, and
# the copyright file and changelog Debian asks of every package. `cpack` in the build folder
# writes veltra_<version>_<arch>.deb; its Depends line is worked out by dpkg-shlibdeps from the
# libraries the program links. `lintian build/veltra_*.deb` checks it.
set(VELTRA_PACKAGE_MAINTAINER
    "VELTRA maintainers <maintainers@users.noreply.c-seed-1a34e96b.example>"
    CACHE STRING "Maintainer named in the Debian package and its changelog")

# The changelog's entry is for this version, by the maintainer above, compressed as Debian
# wants it (-n keeps the name and time out of the bytes).
string(TIMESTAMP VELTRA_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog
               @ONLY)
set(VELTRA_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/veltra)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${VELTRA_DOC_DIR})
if(VELTRA_GZIP)
  add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
    COMMAND ${VELTRA_GZIP} -9 -n -k -f ${PROJECT_BINARY_DIR}/packaging/changelog
    DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog
    COMMENT "Compressing the changelog"
    VERBATIM)
  add_custom_target(veltra-changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog.gz DESTINATION ${VELTRA_DOC_DIR})
else()
  install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog DESTINATION ${VELTRA_DOC_DIR})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veltra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "change the default transfer protocol in the user records of a Wildcat! 3.x board")
# Debian wants the lines of the long description within 80 columns.
set(CPACK_PACKAGE_DESCRIPTION "An interactive console utility for the sysop of a Wildcat! 3.x BBS:
tag security levels and protocols, pick the replacement protocol by its letter,
and veltra rewrites in place the protocol byte of every matching user record
in ALLUSERS.DAT.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VELTRA_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
