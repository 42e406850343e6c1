# The Windows build, cross-compiled with mingw-w64 (see cmake/mingw-w64-x86_64.cmake).
# Programs need Windows 7 or later (WriteConsoleOutputW, CreateFileW and friends are older;
# the build just names a floor so that the headers declare what the host files use).
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 UNICODE _UNICODE)

# When cross-compiling, the test programs run under Wine in a Wine prefix of this build's own,
# so that nothing in the user's ~/.wine is touched and a fresh build starts from a clean prefix.
if(CMAKE_CROSSCOMPILING)
  find_program(VELTRA_WINE NAMES wine64 wine REQUIRED)
  find_program(VELTRA_WINESERVER NAMES wineserver REQUIRED)
  set(VELTRA_WINE_PREFIX ${PROJECT_BINARY_DIR}/wineprefix)
  set(VELTRA_WINE_RUN ${PROJECT_BINARY_DIR}/run-under-wine)
  file(CONFIGURE OUTPUT ${VELTRA_WINE_RUN} CONTENT [=[#!/bin/sh
# Runs a Windows program of this build under Wine, in the build's own Wine prefix.
export WINEPREFIX='@VELTRA_WINE_PREFIX@' WINEDEBUG=-all
# The prefix's Wine server and services are started first, apart from the program: started by
# the program, they would hold its output open until the server ends, seconds after the
# program, and whoever reads that output (a test) would wait as long. The server stays five
# seconds after its last program, so that the next one finds it.
if '@VELTRA_WINESERVER@' -p5 </dev/null >/dev/null 2>&1; then
  '@VELTRA_WINE@' wineboot </dev/null >/dev/null 2>&1
fi
exec '@VELTRA_WINE@' "$@"
]=] @ONLY)
  file(CHMOD ${VELTRA_WINE_RUN} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
       GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VELTRA_WINE_RUN})
endif()
