# The host the build is for decides which platform files go in, by folder alone: a folder's own
# sources serve every host, and its subfolder posix/ or windows/ holds those of one host. The
# same rule picks the sources of src/platform, the testkit, every test suite and every
# benchmark. The POSIX host's Linux-only seams (signalfd, the coarse clock) have a form for any
# POSIX system beside them: posix/linux/ or posix/generic/, one of the two.
if(WIN32)
  set(VELTRA_HOST windows)
  set(VELTRA_HOST_DOS_CLASS DosWindows)
  set(VELTRA_SEARCH_PATH_SEPARATOR ";")
  set(VELTRA_WRITES_BETWEEN_NAME_CHECKS 1024)
else()
  set(VELTRA_HOST posix)
  set(VELTRA_HOST_DOS_CLASS DosPosix)
  set(VELTRA_SEARCH_PATH_SEPARATOR ":")
  set(VELTRA_WRITES_BETWEEN_NAME_CHECKS 64)
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(VELTRA_PORTABLE_DEFAULT OFF)
  else()
    set(VELTRA_PORTABLE_DEFAULT ON)
  endif()
  option(VELTRA_PORTABLE_POSIX "Build the portable POSIX forms of the Linux-only host seams"
    ${VELTRA_PORTABLE_DEFAULT})
  if(VELTRA_PORTABLE_POSIX)
    set(VELTRA_POSIX_VARIANT generic)
  else()
    set(VELTRA_POSIX_VARIANT linux)
  endif()
endif()

# Sets `out` to the sources of `folder` for this host: folder/*.cpp, folder/<host>/*.cpp and,
# on POSIX, folder/posix/<variant>/*.cpp. With RECURSE, every subfolder but posix/ and windows/
# is taken whole as well (src/ holds the subsystems in folders of their own).
function(veltra_host_sources out folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "RECURSE" "" "")
  set(patterns ${folder}/*.cpp ${folder}/${VELTRA_HOST}/*.cpp)
  if(VELTRA_HOST STREQUAL posix)
    list(APPEND patterns ${folder}/posix/${VELTRA_POSIX_VARIANT}/*.cpp)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  if(arg_RECURSE)
    file(GLOB children LIST_DIRECTORIES true ${folder}/*)
    foreach(child ${children})
      get_filename_component(name ${child} NAME)
      if(IS_DIRECTORY ${child} AND NOT name STREQUAL "posix" AND NOT name STREQUAL "windows")
        veltra_host_sources(child_sources ${child} RECURSE)
        list(APPEND sources ${child_sources})
      endif()
    endforeach()
  endif()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# platform/host_dos.hpp names the DOS services of this host as HostDos; host_system.hpp holds
# the little else that differs.
foreach(header host_dos host_system)
  configure_file(${PROJECT_SOURCE_DIR}/src/platform/${header}.hpp.in
                 ${PROJECT_BINARY_DIR}/generated/platform/${header}.hpp @ONLY)
endforeach()
