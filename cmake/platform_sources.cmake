# The host the build is for decides which platform files go in. Every host concern has one
# file per host: a file named *_posix.cpp or *_windows.cpp belongs to that host alone, and the
# older POSIX-only files of src/platform (the terminal host and the DOS services over POSIX)
# are listed here by name.
if(WIN32)
  set(VELTRA_HOST windows)
  set(VELTRA_HOST_DOS_CLASS DosWindows)
  set(VELTRA_SEARCH_PATH_SEPARATOR ";")
else()
  set(VELTRA_HOST posix)
  set(VELTRA_HOST_DOS_CLASS DosPosix)
  set(VELTRA_SEARCH_PATH_SEPARATOR ":")
endif()

set(VELTRA_POSIX_ONLY_SOURCES
    "_posix[^/]*\\.cpp$"
    "/src/platform/(terminal_|dos_attributes|dos_paths|dos_handles|owned_descriptor)[^/]*\\.cpp$"
    "/tests/platform/dos_paths_test\\.cpp$")
set(VELTRA_WINDOWS_ONLY_SOURCES "_windows[^/]*\\.cpp$")

# Drops from a list of sources the files that belong to another host.
function(veltra_keep_host_sources list_name)
  set(sources ${${list_name}})
  if(VELTRA_HOST STREQUAL windows)
    set(other ${VELTRA_POSIX_ONLY_SOURCES})
  else()
    set(other ${VELTRA_WINDOWS_ONLY_SOURCES})
  endif()
  foreach(pattern ${other})
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  set(${list_name} ${sources} PARENT_SCOPE)
endfunction()

# platform/host_dos.hpp names the DOS services of this host as HostDos; host_system.hpp holds
# the little else that differs.
foreach(header host_dos host_system)
  configure_file(${PROJECT_SOURCE_DIR}/src/platform/${header}.hpp.in
                 ${PROJECT_BINARY_DIR}/generated/platform/${header}.hpp @ONLY)
endforeach()
