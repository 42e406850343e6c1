# The Windows package: a ZIP that unpacks into one folder with veltra.exe, veltra-mkboard.exe
# (both static, needing no DLL), the README and the manual as plain text. `cpack` in the
# Windows build folder writes veltra-<version>-windows-x86_64.zip.
find_program(VELTRA_MANDOC mandoc)
set(VELTRA_MANUAL_TEXT ${PROJECT_BINARY_DIR}/man/veltra.txt)
if(VELTRA_MANDOC)
  # The page's Windows parts (cmake/manual_host.cmake), as plain text without the overstrikes
  # of bold and underline, and with Windows line ends, so that Notepad shows it as it is.
  set(VELTRA_WINDOWS_PAGE ${PROJECT_BINARY_DIR}/man/veltra.1)
  add_custom_command(
    OUTPUT ${VELTRA_WINDOWS_PAGE}
    COMMAND ${CMAKE_COMMAND} -DMANUAL=${PROJECT_SOURCE_DIR}/man/veltra.1 -DHOST=windows
            -DOUTPUT=${VELTRA_WINDOWS_PAGE} -P ${PROJECT_SOURCE_DIR}/cmake/manual_host.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/man/veltra.1 ${PROJECT_SOURCE_DIR}/cmake/manual_host.cmake
    COMMENT "Writing the manual page for Windows"
    VERBATIM)
  add_custom_command(
    OUTPUT ${VELTRA_MANUAL_TEXT}
    COMMAND ${CMAKE_COMMAND} -DMANDOC=${VELTRA_MANDOC} -DMANUAL=${VELTRA_WINDOWS_PAGE}
            -DOUTPUT=${VELTRA_MANUAL_TEXT} -P ${PROJECT_SOURCE_DIR}/cmake/manual_text.cmake
    DEPENDS ${VELTRA_WINDOWS_PAGE} ${PROJECT_SOURCE_DIR}/cmake/manual_text.cmake
    COMMENT "Writing the manual as text"
    VERBATIM)
  add_custom_target(veltra-manual-text ALL DEPENDS ${VELTRA_MANUAL_TEXT})
  add_dependencies(veltra veltra-manual-text)
  install(FILES ${VELTRA_MANUAL_TEXT} DESTINATION . RENAME veltra-manual.txt)
endif()

install(TARGETS veltra veltra-mkboard RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME veltra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME veltra-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
