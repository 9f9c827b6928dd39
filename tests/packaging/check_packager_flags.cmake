# Configures velmor afresh, as a packager would, with flags of their own in
# CXXFLAGS and LDFLAGS (-D_FORTIFY_SOURCE=1, -fno-stack-protector,
# -fno-stack-clash-protection, -Wl,-z,lazy), and checks that the compile and
# link lines keep those and carry none of the build's own hardening flags
# they contradict. The link flags are an ELF linker's: with another
# EXECUTABLE_FORMAT (CMake's CMAKE_EXECUTABLE_FORMAT; Apple's linker, for
# one, knows no -z) only the compile line is checked.
# Usage: cmake -DSOURCE=... -DWORK=... -DGENERATOR=... -DCOMPILER=... [-DEXECUTABLE_FORMAT=...]
#              -P check_packager_flags.cmake
file(REMOVE_RECURSE ${WORK})
set(ENV{CXXFLAGS} "-D_FORTIFY_SOURCE=1 -fno-stack-protector -fno-stack-clash-protection")
if(NOT DEFINED EXECUTABLE_FORMAT OR EXECUTABLE_FORMAT STREQUAL "ELF")
  set(elf ON)
  set(ENV{LDFLAGS} "-Wl,-z,lazy")
else()
  set(elf OFF)
  set(ENV{LDFLAGS} "")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK} -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${COMPILER}
          -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configure failed:\n${output}")
endif()
file(READ ${WORK}/compile_commands.json commands)
string(REGEX MATCH "\"command\": \"[^\"]*main\\.cpp\"" main_command "${commands}")
if(NOT main_command)
  file(REMOVE_RECURSE ${WORK})
  message(FATAL_ERROR "no compile command for main.cpp in ${WORK}/compile_commands.json")
endif()
# What velmor is linked with: Ninja's build file, or the Makefile
# generators' link command.
if(EXISTS ${WORK}/build.ninja)
  file(STRINGS ${WORK}/build.ninja link_flags REGEX "LINK_FLAGS = ")
elseif(EXISTS ${WORK}/src/CMakeFiles/velmor.dir/link.txt)
  file(READ ${WORK}/src/CMakeFiles/velmor.dir/link.txt link_flags)
else()
  file(REMOVE_RECURSE ${WORK})
  message(FATAL_ERROR "no link command of velmor found for the generator ${GENERATOR}")
endif()
file(REMOVE_RECURSE ${WORK})

set(failures "")
foreach(kept "-D_FORTIFY_SOURCE=1" "-fno-stack-protector" "-fno-stack-clash-protection")
  string(FIND "${main_command}" "${kept}" at)
  if(at EQUAL -1)
    string(APPEND failures "the packager's ${kept} is not on the compile line\n")
  endif()
endforeach()
foreach(dropped "-D_FORTIFY_SOURCE=3" "-D_FORTIFY_SOURCE=2" "-U_FORTIFY_SOURCE" "-fstack-protector-strong"
                "-fstack-clash-protection")
  string(FIND "${main_command}" "${dropped}" at)
  if(NOT at EQUAL -1)
    string(APPEND failures "the build's ${dropped} overrides the packager's flags on the compile line\n")
  endif()
endforeach()
if(elf)
  string(FIND "${link_flags}" "-z,lazy" at)
  if(at EQUAL -1)
    string(APPEND failures "the packager's -Wl,-z,lazy is not on the link line\n")
  endif()
  string(FIND "${link_flags}" "-z,now" at)
  if(NOT at EQUAL -1)
    string(APPEND failures "the build's -z,now overrides the packager's -z,lazy on the link line\n")
  endif()
else()
  message(STATUS "${EXECUTABLE_FORMAT} executables: the link line is not checked (-z flags are ELF linkers')")
endif()
if(failures)
  message(FATAL_ERROR "${failures}compile line: ${main_command}\nlink lines: ${link_flags}")
endif()
message(STATUS "the packager's flags are kept: ${main_command}")
