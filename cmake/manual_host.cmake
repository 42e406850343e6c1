# Writes the manual page MANUAL for one HOST (posix or windows) to OUTPUT: the parts marked
#   .\" host posix   ...   .\" host windows   ...   .\" host end
# are kept for their own host only, so that each build's manual describes its own paths,
# drive letters and journal folder. The marker lines themselves go.
file(READ "${MANUAL}" text)
# A CMake list would split at ';' and join lines at unbalanced brackets: both stand aside.
string(REPLACE ";" "@semicolon@" text "${text}")
string(REPLACE "[" "@open@" text "${text}")
string(REPLACE "]" "@close@" text "${text}")
string(REPLACE "\n" ";" lines "${text}")
set(kept "")
set(keep TRUE)
foreach(line IN LISTS lines)
  if(line MATCHES "^\\.\\\\\" host (posix|windows|end)$")
    if(CMAKE_MATCH_1 STREQUAL "end" OR CMAKE_MATCH_1 STREQUAL HOST)
      set(keep TRUE)
    else()
      set(keep FALSE)
    endif()
  elseif(keep)
    string(APPEND kept "${line}\n")
  endif()
endforeach()
string(REGEX REPLACE "\n+$" "\n" kept "${kept}")
string(REPLACE "@semicolon@" ";" kept "${kept}")
string(REPLACE "@open@" "[" kept "${kept}")
string(REPLACE "@close@" "]" kept "${kept}")
file(WRITE "${OUTPUT}" "${kept}")
