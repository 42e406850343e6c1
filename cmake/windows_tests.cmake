# The unit suites of the Windows build. GoogleTest is built from Debian's sources with the
# cross compiler; each suite runs as one test under Wine (one Wine start per suite keeps the
# Windows part of the tests short), after a first test that makes the build's Wine prefix.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${VELTRA_GOOGLETEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# GoogleTest's own sources are not held to this project's warning flags.
foreach(target gtest gtest_main)
  if(TARGET ${target})
    target_compile_options(${target} PRIVATE -w)
    if(NOT TARGET GTest::${target})
      add_library(GTest::${target} ALIAS ${target})
    endif()
  endif()
endforeach()

# Cases written in the POSIX host's own path syntax (PATH split on ':', drives configured by
# VELTRA_DRIVE_ variables, host paths from /); tests/platform/dos_windows_test.cpp checks the
# same routines with Windows paths.
set(VELTRA_POSIX_PATH_CASES
    LocateDataFileTest.SearchesTheCurrentFolderThenEachPathDirectory
    FileRoutineFaults.DirectoryRoutinesMapFailuresAndSearchOn
    DirectoryServices.CountFilesFindsADosPathOnTheHost
    DirectoryServices.DirectoryOpAnswersAndChangesTheCurrentDirectory
    DirectoryServices.FindOnPathGivesTheDirectoryAsWrittenInPath)
list(JOIN VELTRA_POSIX_PATH_CASES ":" filter)
set(VELTRA_POSIX_PATH_FILTER "${filter}" CACHE INTERNAL "")

# Adds the suite `target` as one test, labelled by the rule of tests/CMakeLists.txt; under Wine
# the first suite also adds the test that makes the build's Wine prefix.
function(veltra_add_wine_suite target)
  veltra_test_label(label ${target})
  if(CMAKE_CROSSCOMPILING AND NOT TEST WinePrefix)
    add_test(NAME WinePrefix COMMAND ${VELTRA_WINE_RUN} wineboot --init)
    set_tests_properties(WinePrefix PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 300
                         LABELS ${label})
  endif()
  # Each case says its name as it starts: a suite that CTest stops at its time limit names, in
  # its last line, the case that hung.
  add_test(NAME ${target} COMMAND ${target} --gtest_filter=-${VELTRA_POSIX_PATH_FILTER})
  set_tests_properties(${target} PROPERTIES TIMEOUT 300 LABELS ${label})
  if(CMAKE_CROSSCOMPILING)
    # One Wine program at a time: programs that start together race to start the prefix's Wine
    # server, and the loser ends at once with nothing done.
    set_tests_properties(${target} PROPERTIES FIXTURES_REQUIRED wine_prefix
                         RESOURCE_LOCK wine_server)
  endif()
endfunction()
