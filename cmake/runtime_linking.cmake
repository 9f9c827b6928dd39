# How the program is linked to its runtime on ELF systems with GCC or clang:
# chosen for the cost of one short run, where start-up is most of the work
# (a person typing a few numbers, a script running velmor once per batch).
# Measured with `perf stat -r 300 -e task-clock` on a one-entry run and
# callgrind's instruction count, with the release hardening flags on
# (bench/run's `startup` workload; bench/README.md has the figures):
#
# - VELMOR_STATIC_RUNTIME links libstdc++ and libgcc into the program: loading
#   and relocating the shared C++ runtime under BIND_NOW was half of a
#   one-entry run (0.74 ms of CPU against 0.43 ms, 1.78 million instructions
#   against 0.19 million). On by default: the tarball and the .deb come from
#   one build, and docs/packaging.md says why the .deb takes the static runtime too.
#   A distribution that wants the shared libstdc++ turns it off.
# - Sections of their own and --gc-sections drop the parts of the static
#   runtime the program never calls: 289 kB to 168 kB, 8,000 fewer
#   instructions at start-up (fewer pages mapped, fewer relocations).
# - -fno-plt calls the C library through the GOT that BIND_NOW fills anyway:
#   1,300 fewer instructions.
# - --as-needed is the Debian toolchain's default already; it is given here
#   for the others. It only drops a library nothing refers to: libm stayed
#   while the library's floating-point std::to_chars referred to fesetround
#   (src/report/percent.cpp says what replaced it).
#
# Measured and left out: -z pack-relative-relocs (DT_RELR) took 3,000 more
# instructions off but needs glibc 2.36 where the program runs, which the
# tarball cannot promise.
#
# VELMOR_STATIC_PROGRAM also builds velmor_static, the same program linked
# fully static (-static-pie where the C library has its start files, so
# that it keeps ASLR; plain -static elsewhere), for the tarball: a program
# with the C library inside runs on any Linux of its architecture, where
# the one above needs the C library's version it was built with or newer
# (the static libgcc calls _dl_find_object, glibc 2.35). It also needs no
# loader at start. The .deb keeps the program above, whose C library
# Debian's updates reach.
#
# Not for sanitizer or fuzzing builds, whose runtimes expect the shared C++
# runtime, nor for Windows, whose toolchain file links everything statically.
include(CheckLinkerFlag)

set(velmor_static_runtime_default OFF)
if(NOT WIN32 AND NOT APPLE AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT VELMOR_SANITIZE AND NOT VELMOR_FUZZ)
  set(velmor_static_runtime_default ON)
endif()
option(VELMOR_STATIC_RUNTIME "Link libstdc++ and libgcc statically into velmor, for a faster start"
       ${velmor_static_runtime_default})

# A static C library can be missing (Debian's libc6-dev has it); the check
# links a C++ program the way velmor_static is linked.
set(velmor_static_program_default OFF)
set(velmor_static_link_flag "")
if(velmor_static_runtime_default AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_QUIET ON)
  set(CMAKE_REQUIRED_FLAGS "-fPIE")
  set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
  check_cxx_source_compiles("#include <string>\nint main(int argc, char** argv) { return std::string(argv[0]).size() == 0 ? argc : 0; }"
                            VELMOR_LINKS_STATIC_PIE)
  if(VELMOR_LINKS_STATIC_PIE)
    set(velmor_static_link_flag -static-pie)
  else()
    set(CMAKE_REQUIRED_FLAGS "")
    set(CMAKE_REQUIRED_LINK_OPTIONS -static)
    check_cxx_source_compiles("#include <string>\nint main(int argc, char** argv) { return std::string(argv[0]).size() == 0 ? argc : 0; }"
                              VELMOR_LINKS_STATIC)
    if(VELMOR_LINKS_STATIC)
      set(velmor_static_link_flag -static)
    endif()
  endif()
  unset(CMAKE_REQUIRED_QUIET)
  unset(CMAKE_REQUIRED_FLAGS)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(velmor_static_link_flag)
    set(velmor_static_program_default ON)
  endif()
endif()
option(VELMOR_STATIC_PROGRAM "Also build velmor fully static (velmor_static), for the tarball"
       ${velmor_static_program_default})
if(VELMOR_STATIC_PROGRAM AND NOT velmor_static_link_flag)
  message(FATAL_ERROR "VELMOR_STATIC_PROGRAM: this compiler cannot link a fully static C++ program "
                      "(Debian: libc6-dev holds the static C library)")
endif()

# The compile options apply to the program's libraries and the program;
# the link options to the program alone.
function(velmor_runtime_linking)
  if(WIN32 OR APPLE OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    return()
  endif()
  foreach(target ${ARGN})
    target_compile_options(${target} PRIVATE -ffunction-sections -fdata-sections -fno-plt)
  endforeach()
  if(VELMOR_STATIC_PROGRAM)
    target_compile_options(velmor_static PRIVATE -ffunction-sections -fdata-sections -fno-plt)
  endif()
  check_linker_flag(CXX "-Wl,--gc-sections" velmor_have_gc_sections)
  check_linker_flag(CXX "-Wl,--as-needed" velmor_have_as_needed)
  set(programs velmor)
  if(VELMOR_STATIC_PROGRAM)
    list(APPEND programs velmor_static)
    target_link_options(velmor_static PRIVATE ${velmor_static_link_flag})
    # CMake's own PIE link flag (-pie) would come last and win over
    # -static-pie; the program's objects are position-independent as
    # -static-pie wants, compiled with -fPIE here and -fPIC in the libraries.
    set_property(TARGET velmor_static PROPERTY POSITION_INDEPENDENT_CODE)
    if(velmor_static_link_flag STREQUAL "-static-pie")
      target_compile_options(velmor_static PRIVATE -fPIE)
    endif()
  endif()
  foreach(program IN LISTS programs)
    if(velmor_have_gc_sections)
      target_link_options(${program} PRIVATE -Wl,--gc-sections)
    endif()
    if(velmor_have_as_needed)
      target_link_options(${program} PRIVATE -Wl,--as-needed)
    endif()
  endforeach()
  if(VELMOR_STATIC_RUNTIME)
    target_link_options(velmor PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()
