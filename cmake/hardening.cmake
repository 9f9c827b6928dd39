# Hardening of release builds, for every target, the way distributions build
# their packages: stack protection, stack clash protection, fortified C
# library calls, control-flow protection where the processor has it, a position-independent executable
# and a read-only relocation table bound at start-up (ELF: -z relro -z now).
# The Windows cross build keeps the linker's NX, ASLR and high-entropy flags
# and adds stack protection.
#
# Applies to the Release, RelWithDebInfo and MinSizeRel configurations (the
# fortified calls need optimisation), not to Debug and not under the
# sanitizers, which check the same calls themselves and more closely. A
# packager's own flags win: a setting that CMAKE_CXX_FLAGS (taken from the
# environment's CXXFLAGS when the build tree is first configured) or
# CMAKE_EXE_LINKER_FLAGS (from LDFLAGS) already make, in either direction
# (-fno-stack-protector as much as -fstack-protector-all), is left to them.
# CMake does not read CPPFLAGS; packaging tools such as debhelper pass them
# on in CXXFLAGS. VELMOR_HARDENING=OFF leaves out all of it.
option(VELMOR_HARDENING "Harden release builds (stack protection, fortified calls, PIE, full RELRO)" ON)

# VELMOR_HARDENED: whether this (single-configuration) build is hardened,
# for the tests that check it.
set(VELMOR_HARDENED OFF)
if(NOT VELMOR_HARDENING OR MSVC OR VELMOR_SANITIZE OR VELMOR_FUZZ)
  return()
endif()

include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)
include(CheckPIESupported)

# What the packager asked for: the flags this build tree compiles and links
# with, whatever they came from.
set(velmor_packager_flags
  "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_RELEASE} ${CMAKE_CXX_FLAGS_RELWITHDEBINFO} ${CMAKE_CXX_FLAGS_MINSIZEREL}")
set(velmor_packager_link_flags
  "${CMAKE_EXE_LINKER_FLAGS} ${CMAKE_EXE_LINKER_FLAGS_RELEASE} ${CMAKE_EXE_LINKER_FLAGS_RELWITHDEBINFO} ${CMAKE_EXE_LINKER_FLAGS_MINSIZEREL}")

set(velmor_hardened_configs Release RelWithDebInfo MinSizeRel)
set(velmor_hardening_compile)
set(velmor_hardening_link)

# Each check compiles and links with the flag, so that a flag the compiler
# takes but its runtime lacks (mingw-w64's stack protector needs libssp) is
# left out rather than breaking the link.
function(velmor_hardening_check name source compile_flags link_flags)
  set(CMAKE_REQUIRED_FLAGS "${compile_flags}")
  set(CMAKE_REQUIRED_LINK_OPTIONS ${link_flags})
  set(CMAKE_REQUIRED_QUIET ON)
  check_cxx_source_compiles("${source}" ${name})
  set(${name} ${${name}} PARENT_SCOPE)
endfunction()

set(velmor_plain_program "int main(int argc, char**) { char buffer[64] = {}; return buffer[argc & 63]; }")

if(NOT velmor_packager_flags MATCHES "-f(no-)?stack-protector")
  velmor_hardening_check(VELMOR_HAS_STACK_PROTECTOR_STRONG "${velmor_plain_program}"
                         "-fstack-protector-strong" "-fstack-protector-strong")
  if(VELMOR_HAS_STACK_PROTECTOR_STRONG)
    list(APPEND velmor_hardening_compile -fstack-protector-strong)
    list(APPEND velmor_hardening_link -fstack-protector-strong)
  endif()
endif()

if(WIN32)
  # NX (DEP), ASLR and high-entropy ASLR: binutils 2.36 and newer set them by
  # default; said here so that an older linker cannot drop them silently.
  foreach(flag --nxcompat --dynamicbase --high-entropy-va)
    string(MAKE_C_IDENTIFIER "VELMOR_LINKER_HAS${flag}" name)
    check_linker_flag(CXX "LINKER:${flag}" ${name})
    if(${name})
      list(APPEND velmor_hardening_link "LINKER:${flag}")
    endif()
  endforeach()
else()
  if(NOT velmor_packager_flags MATCHES "_FORTIFY_SOURCE")
    # Level 3 needs the compiler's dynamic object sizes (GCC 12, clang 9).
    velmor_hardening_check(VELMOR_HAS_FORTIFY_3 "
#include <cstring>
#if !defined(__has_builtin) || !__has_builtin(__builtin_dynamic_object_size)
#error no dynamic object size
#endif
${velmor_plain_program}" "-O2 -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3" "")
    if(VELMOR_HAS_FORTIFY_3)
      set(velmor_fortify 3)
    else()
      set(velmor_fortify 2)
    endif()
    # Some compilers (Ubuntu's) define it already; -U first, or the second
    # definition is a warning, and with VELMOR_WERROR an error.
    list(APPEND velmor_hardening_compile -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=${velmor_fortify})
  endif()

  # Probes each page of a stack frame larger than a page, so that a frame
  # can never jump over the guard page below the stack into other memory.
  if(NOT velmor_packager_flags MATCHES "-f(no-)?stack-clash-protection")
    velmor_hardening_check(VELMOR_HAS_STACK_CLASH_PROTECTION "${velmor_plain_program}"
                           "-fstack-clash-protection" "")
    if(VELMOR_HAS_STACK_CLASH_PROTECTION)
      list(APPEND velmor_hardening_compile -fstack-clash-protection)
    endif()
  endif()

  if(NOT velmor_packager_flags MATCHES "-f(no-)?cf-protection")
    velmor_hardening_check(VELMOR_HAS_CF_PROTECTION "${velmor_plain_program}" "-fcf-protection" "")
    if(VELMOR_HAS_CF_PROTECTION)
      list(APPEND velmor_hardening_compile -fcf-protection)
    endif()
  endif()

  if(NOT velmor_packager_link_flags MATCHES "relro")
    check_linker_flag(CXX "LINKER:-z,relro" VELMOR_LINKER_HAS_RELRO)
    if(VELMOR_LINKER_HAS_RELRO)
      list(APPEND velmor_hardening_link "LINKER:-z,relro")
    endif()
  endif()
  if(NOT velmor_packager_link_flags MATCHES "-z,? *(now|lazy)")
    check_linker_flag(CXX "LINKER:-z,now" VELMOR_LINKER_HAS_NOW)
    if(VELMOR_LINKER_HAS_NOW)
      list(APPEND velmor_hardening_link "LINKER:-z,now")
    endif()
  endif()

  # PIE in every configuration (most compilers make it anyway), unless the
  # packager said -no-pie.
  if(NOT "${velmor_packager_flags} ${velmor_packager_link_flags}" MATCHES "no-pie|-fno-(pie|PIE)")
    check_pie_supported(LANGUAGES CXX OUTPUT_VARIABLE velmor_pie_output)
    if(CMAKE_CXX_LINK_PIE_SUPPORTED)
      set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    endif()
  endif()
endif()

list(JOIN velmor_hardened_configs "," velmor_in_hardened_config)
set(velmor_in_hardened_config "$<CONFIG:${velmor_in_hardened_config}>")
foreach(flag IN LISTS velmor_hardening_compile)
  add_compile_options("$<${velmor_in_hardened_config}:${flag}>")
endforeach()
foreach(flag IN LISTS velmor_hardening_link)
  add_link_options("$<${velmor_in_hardened_config}:${flag}>")
endforeach()
# A packager who turned a part off has a build that the hardening checks
# would fail; theirs is the choice.
if(CMAKE_BUILD_TYPE IN_LIST velmor_hardened_configs AND NOT
   "${velmor_packager_flags} ${velmor_packager_link_flags}" MATCHES
   "-fno-stack-protector|-fno-stack-clash-protection|_FORTIFY_SOURCE=0|-U_FORTIFY_SOURCE|no-pie|-fno-(pie|PIE)|-z,? *(lazy|norelro)")
  set(VELMOR_HARDENED ON)
endif()
list(JOIN velmor_hardening_compile " " velmor_compile_text)
list(JOIN velmor_hardening_link " " velmor_link_text)
message(STATUS "Hardening of release builds: compile ${velmor_compile_text}; link ${velmor_link_text}")
