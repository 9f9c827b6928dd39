# Test setup of the cross-built Windows program, included by tests/ when the
# target is Windows: GoogleTest built from Debian's source package
# (googletest, in /usr/src/googletest; nothing is downloaded), and Wine to
# run the Windows test programs, with a prefix of this build tree's own.
set(VELMOR_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest source tree to build the Windows tests with")
if(NOT EXISTS ${VELMOR_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "The tests need GoogleTest's source, and ${VELMOR_GOOGLETEST_SOURCE} has none: install the "
                      "Debian package googletest, or build the program alone with -DBUILD_TESTING=OFF")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${VELMOR_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

find_program(VELMOR_WINE wine)
find_program(VELMOR_WINEBOOT wineboot)
if(NOT VELMOR_WINE OR NOT VELMOR_WINEBOOT)
  message(FATAL_ERROR "The Windows tests run under Wine, which was not found: install the Debian packages wine "
                      "and wine64, or build the program alone with -DBUILD_TESTING=OFF (the windows-package preset)")
endif()

# Wine's console output goes nowhere and its debug channels are off; Mono and
# Gecko are never offered, so no prefix step waits for them.
set(VELMOR_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(VELMOR_WINE_ENVIRONMENT
  WINEPREFIX=${VELMOR_WINEPREFIX}
  WINEDEBUG=-all
  "WINEDLLOVERRIDES=mscoree,mshtml=")

# The prefix takes seconds to make, so it is made once, here, and reused by
# every test; its wineserver is left to end by itself.
if(NOT EXISTS ${VELMOR_WINEPREFIX}/system.reg)
  message(STATUS "Creating the Wine prefix ${VELMOR_WINEPREFIX}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ${VELMOR_WINE_ENVIRONMENT} ${VELMOR_WINEBOOT} -i
    RESULT_VARIABLE wineboot_result
    OUTPUT_QUIET ERROR_QUIET)
  if(NOT EXISTS ${VELMOR_WINEPREFIX}/system.reg)
    message(FATAL_ERROR "wineboot could not create ${VELMOR_WINEPREFIX} (${wineboot_result})")
  endif()
endif()

# Windows test programs of this directory and below (GoogleTest's discovery
# too) run through this.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env ${VELMOR_WINE_ENVIRONMENT} ${VELMOR_WINE})

