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
#   one build, and the README says why the .deb takes the static runtime too.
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
# tarball cannot promise; a fully static program needs no loader at all
# (0.29 ms) but leaves no shared C library for the system to update.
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

# The compile options apply to the program's libraries and the program;
# the link options to the program alone.
function(velmor_runtime_linking)
  if(WIN32 OR APPLE OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    return()
  endif()
  foreach(target ${ARGN})
    target_compile_options(${target} PRIVATE -ffunction-sections -fdata-sections -fno-plt)
  endforeach()
  check_linker_flag(CXX "-Wl,--gc-sections" velmor_have_gc_sections)
  check_linker_flag(CXX "-Wl,--as-needed" velmor_have_as_needed)
  if(velmor_have_gc_sections)
    target_link_options(velmor PRIVATE -Wl,--gc-sections)
  endif()
  if(velmor_have_as_needed)
    target_link_options(velmor PRIVATE -Wl,--as-needed)
  endif()
  if(VELMOR_STATIC_RUNTIME)
    target_link_options(velmor PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()
