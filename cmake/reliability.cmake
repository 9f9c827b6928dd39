# Build options for the reliability checks, applied to every target so that
# the core and its tests are instrumented alike.
#
# VELMOR_SANITIZE: a list for -fsanitize= (such as "address,undefined"). Every
#   finding ends the process (-fno-sanitize-recover=all), so a test cannot
#   pass over one.
# VELMOR_FUZZ: builds the libFuzzer targets under tests/fuzz (clang only).
#   The code under test is compiled with -fsanitize=fuzzer-no-link for
#   coverage; only the fuzz executables link libFuzzer's main.
set(VELMOR_SANITIZE "" CACHE STRING "Sanitizers to build with, as for -fsanitize= (empty: none)")
option(VELMOR_FUZZ "Build the libFuzzer targets (needs clang)" OFF)

if(VELMOR_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "VELMOR_FUZZ needs clang (libFuzzer); the compiler is ${CMAKE_CXX_COMPILER_ID}")
endif()

set(velmor_sanitizers "${VELMOR_SANITIZE}")
if(VELMOR_FUZZ)
  list(PREPEND velmor_sanitizers fuzzer-no-link)
endif()
if(velmor_sanitizers)
  list(JOIN velmor_sanitizers "," velmor_sanitizers)
  add_compile_options(-fsanitize=${velmor_sanitizers} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${velmor_sanitizers})
endif()
