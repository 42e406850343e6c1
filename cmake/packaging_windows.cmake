# The Windows package: a ZIP that unpacks into one folder with veltra.exe, veltra-mkboard.exe
# (both static, needing no DLL), the README and the manual as plain text. `cpack` in the
# Windows build folder writes veltra-<version>-windows-x86_64.zip.
find_program(VELTRA_MANDOC mandoc)
set(VELTRA_MANUAL_TEXT ${PROJECT_BINARY_DIR}/man/veltra.txt)
if(VELTRA_MANDOC)
  # Plain text without the overstrikes of bold and underline, and with Windows line ends, so
  # that Notepad shows it as it is.
  add_custom_command(
    OUTPUT ${VELTRA_MANUAL_TEXT}
    COMMAND ${CMAKE_COMMAND} -DMANDOC=${VELTRA_MANDOC} -DMANUAL=${PROJECT_SOURCE_DIR}/man/veltra.1
            -DOUTPUT=${VELTRA_MANUAL_TEXT} -P ${PROJECT_SOURCE_DIR}/cmake/manual_text.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/man/veltra.1 ${PROJECT_SOURCE_DIR}/cmake/manual_text.cmake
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
