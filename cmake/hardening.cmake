# The hardening a Debian package is expected to have (lintian checks the program for it):
# checked string and memory functions, a stack protector, a position-independent program, and
# a read-only relocation table bound at start. _FORTIFY_SOURCE needs the optimizer, so a Debug
# build goes without it rather than with a warning; under the sanitizers it would only hide
# what they report. A toolchain that lacks a flag (the relocation flags are ELF's) goes
# without it.
include(CheckPIESupported)
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
check_cxx_compiler_flag(-fstack-protector-strong VELTRA_HAS_STACK_PROTECTOR)
if(VELTRA_HAS_STACK_PROTECTOR)
  add_compile_options(-fstack-protector-strong)
endif()
check_linker_flag(CXX "-Wl,-z,relro,-z,now" VELTRA_HAS_RELRO_NOW)
if(VELTRA_HAS_RELRO_NOW)
  add_link_options(-Wl,-z,relro,-z,now)
endif()
if(NOT VELTRA_SANITIZE)
  add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
endif()
