# The hardening a Debian package is expected to have (lintian checks the program for it):
# checked string and memory functions, a stack protector, a position-independent program, and
# a read-only relocation table bound at start. _FORTIFY_SOURCE needs the optimizer, so a Debug
# build goes without it rather than with a warning; under the sanitizers it would only hide
# what they report.
include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
add_compile_options(-fstack-protector-strong)
add_link_options(-Wl,-z,relro,-z,now)
if(NOT VELTRA_SANITIZE)
  add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
endif()
