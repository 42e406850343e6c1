# Installs the manual page veltra(1) into man1: the page of man/veltra.1 for this host (its
# POSIX parts, cmake/manual_host.cmake), compressed as Debian wants it when gzip is at hand
# (-n keeps the name and time out, so the same page gives the same bytes). The page is made
# whenever the program is, so a build of the program alone can be installed.
set(VELTRA_MANUAL_SOURCE ${PROJECT_SOURCE_DIR}/man/veltra.1)
set(VELTRA_MANUAL_PAGE ${PROJECT_BINARY_DIR}/man/veltra.1)
add_custom_command(
  OUTPUT ${VELTRA_MANUAL_PAGE}
  COMMAND ${CMAKE_COMMAND} -DMANUAL=${VELTRA_MANUAL_SOURCE} -DHOST=posix
          -DOUTPUT=${VELTRA_MANUAL_PAGE} -P ${PROJECT_SOURCE_DIR}/cmake/manual_host.cmake
  DEPENDS ${VELTRA_MANUAL_SOURCE} ${PROJECT_SOURCE_DIR}/cmake/manual_host.cmake
  COMMENT "Writing the manual page for this host"
  VERBATIM)
find_program(VELTRA_GZIP gzip)
if(VELTRA_GZIP)
  set(VELTRA_MANUAL_GZ ${PROJECT_BINARY_DIR}/man/veltra.1.gz)
  add_custom_command(
    OUTPUT ${VELTRA_MANUAL_GZ}
    COMMAND ${VELTRA_GZIP} -9 -n -k -f ${VELTRA_MANUAL_PAGE}
    DEPENDS ${VELTRA_MANUAL_PAGE}
    COMMENT "Compressing the manual page"
    VERBATIM)
  add_custom_target(veltra-manual ALL DEPENDS ${VELTRA_MANUAL_GZ} ${VELTRA_MANUAL_PAGE})
  install(FILES ${VELTRA_MANUAL_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  add_custom_target(veltra-manual ALL DEPENDS ${VELTRA_MANUAL_PAGE})
  install(FILES ${VELTRA_MANUAL_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
add_dependencies(veltra veltra-manual)
