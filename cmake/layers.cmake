# The program's code is a library per folder of src/, in layers: each folder names the folders
# it uses, and sees the headers of those folders (and of what they use) and of no other. Its
# headers are reached through an include root of its own, <build>/layers/<folder>/, holding
# only a link named <folder> to src/<folder>: an include of a folder above, or beside, one's
# own fails to compile. A folder may name only folders before it in the table, so the order
# has no cycle. A folder's sources are picked by the one rule of platform_sources.cmake.
#
#   folder       the folders it uses
set(VELTRA_LAYERS
  "platform   :"
  "runtime    : platform"
  "console    : platform runtime"
  "reports    : platform runtime console"
  "dosfile    : platform runtime reports"
  "boardfiles : platform runtime reports dosfile"
  "journal    : platform runtime reports dosfile boardfiles"
  "testhook   : platform"
  "rewrite    : platform runtime console reports dosfile boardfiles journal testhook"
  "choosing   : platform runtime console reports boardfiles rewrite"
  "app        : platform runtime console reports dosfile boardfiles journal rewrite choosing")

# testhook is a header that the pass and the undo call; each program links its definition
# (testhook/released/ or testhook/held/, built over testhook and platform alone, or the
# testkit's), so its library holds no sources.
set(VELTRA_HEADER_ONLY_LAYERS testhook)

# Sets `root` to an include root that holds only `source`, under its own name: with it,
# `#include "<name>/file.hpp"` finds source/file.hpp. Made on first use.
function(veltra_include_root root source)
  get_filename_component(name ${source} NAME)
  set(dir ${PROJECT_BINARY_DIR}/layers/${name})
  if(NOT EXISTS ${dir}/${name})
    file(MAKE_DIRECTORY ${dir})
    file(CREATE_LINK ${source} ${dir}/${name} SYMBOLIC)
  endif()
  set(${root} ${dir} PARENT_SCOPE)
endfunction()

set(VELTRA_LAYER_LIBRARIES)
set(seen)
foreach(entry ${VELTRA_LAYERS})
  string(REPLACE ":" ";" parts "${entry}")
  list(GET parts 0 folder)
  list(GET parts 1 uses)
  string(STRIP "${folder}" folder)
  string(STRIP "${uses}" uses)
  separate_arguments(uses)
  foreach(used ${uses})
    if(NOT used IN_LIST seen)
      message(FATAL_ERROR "src/${folder} uses src/${used}, which is not before it in VELTRA_LAYERS")
    endif()
  endforeach()
  list(APPEND seen ${folder})
  veltra_include_root(root ${PROJECT_SOURCE_DIR}/src/${folder})
  set(target veltra_${folder})
  if(folder IN_LIST VELTRA_HEADER_ONLY_LAYERS)
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${root})
  else()
    veltra_host_sources(sources ${PROJECT_SOURCE_DIR}/src/${folder} RECURSE)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${root})
    list(APPEND VELTRA_LAYER_LIBRARIES ${target})
  endif()
  if(folder IN_LIST VELTRA_HEADER_ONLY_LAYERS)
    set(scope INTERFACE)
  else()
    set(scope PUBLIC)
  endif()
  foreach(used ${uses})
    target_link_libraries(${target} ${scope} veltra_${used})
  endforeach()
endforeach()

# Every folder of src/ is in the table: code in a folder of no layer would be built by nothing.
file(GLOB src_children LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/src/*)
foreach(child ${src_children})
  get_filename_component(name ${child} NAME)
  if(IS_DIRECTORY ${child} AND NOT name IN_LIST seen)
    message(FATAL_ERROR "src/${name} is in no layer: add it to VELTRA_LAYERS in cmake/layers.cmake")
  endif()
endforeach()
