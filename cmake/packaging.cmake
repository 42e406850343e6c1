# A Debian package of what `cmake --install` puts in place (the program, its manual page, its
# bash completion and the copyright file), with what Debian alone asks of a package: the
# changelog and lintian's overrides, in a component of their own that a plain `cmake --install`
# leaves out. `cpack` in the build folder
# writes veltra_<version>-<revision>_<arch>.deb; its Depends line is worked out by dpkg-shlibdeps from the
# libraries the program links. `lintian build/veltra_*.deb` checks it.
set(VELTRA_PACKAGE_MAINTAINER
    "VELTRA maintainers <maintainers@users.noreply.c-seed-1a34e96b.example>"
    CACHE STRING "Maintainer named in the Debian package and its changelog")

# The package's version is the program's (shown in its title box) with a Debian revision.
set(VELTRA_DEBIAN_REVISION 1 CACHE STRING "Debian revision of the package, after the program's version")
# The changelog's entry is for this version and revision, by the maintainer above. A package
# with a revision is not Debian-native, so the changelog goes in as changelog.Debian, compressed
# as Debian wants it (-n keeps the name and time out of the bytes).
string(TIMESTAMP VELTRA_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(VELTRA_CHANGELOG ${PROJECT_BINARY_DIR}/packaging/changelog.Debian)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${VELTRA_CHANGELOG} @ONLY)
set(VELTRA_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/veltra)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${VELTRA_DOC_DIR})
if(VELTRA_GZIP)
  add_custom_command(
    OUTPUT ${VELTRA_CHANGELOG}.gz
    COMMAND ${VELTRA_GZIP} -9 -n -k -f ${VELTRA_CHANGELOG}
    DEPENDS ${VELTRA_CHANGELOG}
    COMMENT "Compressing the changelog"
    VERBATIM)
  add_custom_target(veltra-changelog ALL DEPENDS ${VELTRA_CHANGELOG}.gz)
  add_dependencies(veltra veltra-changelog)
  install(FILES ${VELTRA_CHANGELOG}.gz DESTINATION ${VELTRA_DOC_DIR} COMPONENT debian
          EXCLUDE_FROM_ALL)
else()
  install(FILES ${VELTRA_CHANGELOG} DESTINATION ${VELTRA_DOC_DIR} COMPONENT debian
          EXCLUDE_FROM_ALL)
endif()
# The package is made outside Debian's archive, so its first upload closes no request-for-
# package bug there; lintian is told so where Debian keeps such notes.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME veltra COMPONENT debian
        EXCLUDE_FROM_ALL)
# The package holds what a plain install puts in place and the Debian component besides.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};veltra;ALL;/"
                                 "${PROJECT_BINARY_DIR};veltra;debian;/")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veltra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VELTRA_DEBIAN_REVISION})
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
