# The Windows build, cross-compiled with mingw-w64 (see cmake/mingw-w64-x86_64.cmake).
# Programs need Windows 7 or later (WriteConsoleOutputW, CreateFileW and friends are older;
# the build just names a floor so that the headers declare what the host files use).
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 UNICODE _UNICODE)

# When cross-compiling, the test programs run under Wine in a Wine prefix of this build's own,
# so that nothing in the user's ~/.wine is touched and a fresh build starts from a clean prefix.
if(CMAKE_CROSSCOMPILING)
  find_program(VELTRA_WINE NAMES wine64 wine REQUIRED)
  set(VELTRA_WINE_PREFIX ${PROJECT_BINARY_DIR}/wineprefix)
  set(VELTRA_WINE_RUN ${PROJECT_BINARY_DIR}/run-under-wine)
  file(CONFIGURE OUTPUT ${VELTRA_WINE_RUN} CONTENT [=[#!/bin/sh
# Runs a Windows program of this build under Wine, in the build's own Wine prefix.
WINEPREFIX='@VELTRA_WINE_PREFIX@' WINEDEBUG=-all exec '@VELTRA_WINE@' "$@"
]=] @ONLY)
  file(CHMOD ${VELTRA_WINE_RUN} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
       GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VELTRA_WINE_RUN})
endif()
