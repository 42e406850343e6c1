# Installs the manual page veltra(1) into man1, compressed as Debian wants it when gzip is at
# hand (-n keeps the name and time out, so the same page gives the same bytes). The page is
# made whenever the program is, so a build of the program alone can be installed.
set(VELTRA_MANUAL_SOURCE ${PROJECT_SOURCE_DIR}/man/veltra.1)
find_program(VELTRA_GZIP gzip)
if(VELTRA_GZIP)
  set(VELTRA_MANUAL_GZ ${PROJECT_BINARY_DIR}/man/veltra.1.gz)
  add_custom_command(
    OUTPUT ${VELTRA_MANUAL_GZ}
    COMMAND ${CMAKE_COMMAND} -E copy ${VELTRA_MANUAL_SOURCE} ${PROJECT_BINARY_DIR}/man/veltra.1
    COMMAND ${VELTRA_GZIP} -9 -n -f ${PROJECT_BINARY_DIR}/man/veltra.1
    DEPENDS ${VELTRA_MANUAL_SOURCE}
    COMMENT "Compressing the manual page"
    VERBATIM)
  add_custom_target(veltra-manual ALL DEPENDS ${VELTRA_MANUAL_GZ})
  add_dependencies(veltra veltra-manual)
  install(FILES ${VELTRA_MANUAL_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  install(FILES ${VELTRA_MANUAL_SOURCE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
