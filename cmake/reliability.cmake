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

# VELMOR_COVERAGE: gcov counters in every target (GCC or clang, unoptimised
# builds), and the target `coverage`, which gathers them with gcovr into
# coverage/index.html and coverage/summary.txt of the build tree and prints
# the line and branch figures of src/. Branches that only an exception takes
# are left out of the figures: every allocation and library call has them,
# and the one place that handles them is the abnormal end.
option(VELMOR_COVERAGE "Build with gcov counters; the target coverage writes the report (gcovr)" OFF)
if(VELMOR_COVERAGE)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" OR VELMOR_SANITIZE OR VELMOR_FUZZ)
    message(FATAL_ERROR "VELMOR_COVERAGE needs GCC or clang and no sanitizer")
  endif()
  add_compile_options(--coverage)
  add_link_options(--coverage)
  find_program(VELMOR_GCOVR gcovr REQUIRED)
  set(velmor_gcov_tool "")
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    find_program(VELMOR_LLVM_COV NAMES llvm-cov REQUIRED)
    set(velmor_gcov_tool --gcov-executable "${VELMOR_LLVM_COV} gcov")
  endif()
  add_custom_target(coverage
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/coverage
    COMMAND ${VELMOR_GCOVR} ${velmor_gcov_tool}
            --root ${PROJECT_SOURCE_DIR} --filter ${PROJECT_SOURCE_DIR}/src/
            --exclude-throw-branches --exclude-unreachable-branches
            --html-details ${PROJECT_BINARY_DIR}/coverage/index.html
            --txt ${PROJECT_BINARY_DIR}/coverage/summary.txt
            --print-summary
            ${PROJECT_BINARY_DIR}
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    COMMENT "Coverage of src/ by the tests run since the build: coverage/index.html"
    VERBATIM)
endif()
