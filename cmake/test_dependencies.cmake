# Decides whether this build makes the test suites (and with them the benchmarks), and finds
# what they need: GoogleTest, and on POSIX libvterm for the pseudo-terminal driver. VELTRA_TESTS
# AUTO builds them when those are found, so a plain build of the program needs none of them;
# ON asks for them and stops the configuration when one is missing; OFF leaves them out.
# Sets VELTRA_BUILD_TESTS for the rest of the build.
string(TOUPPER "${VELTRA_TESTS}" veltra_tests_mode)
if(veltra_tests_mode STREQUAL "AUTO")
  set(veltra_test_find QUIET)
elseif(VELTRA_TESTS)
  set(veltra_test_find REQUIRED)
else()
  set(VELTRA_BUILD_TESTS OFF)
  return()
endif()

if(VELTRA_HOST STREQUAL windows)
  # The Windows build compiles GoogleTest from Debian's sources with the cross compiler.
  set(VELTRA_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to build")
  if(EXISTS ${VELTRA_GOOGLETEST_SOURCE}/CMakeLists.txt)
    set(VELTRA_BUILD_TESTS ON)
  elseif(veltra_test_find STREQUAL "REQUIRED")
    message(FATAL_ERROR "VELTRA_TESTS is ON but there are no GoogleTest sources in "
                        "${VELTRA_GOOGLETEST_SOURCE}: run scripts/install-deps test")
  else()
    set(VELTRA_BUILD_TESTS OFF)
  endif()
else()
  find_package(GTest ${veltra_test_find})
  pkg_check_modules(VTERM ${veltra_test_find} IMPORTED_TARGET vterm)
  if(GTest_FOUND AND VTERM_FOUND)
    set(VELTRA_BUILD_TESTS ON)
  else()
    set(VELTRA_BUILD_TESTS OFF)
  endif()
endif()
if(NOT VELTRA_BUILD_TESTS)
  message(STATUS "Test suites not built: GoogleTest or libvterm not found "
                 "(scripts/install-deps test installs them)")
endif()
