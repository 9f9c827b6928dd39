# The msvc preset's flags are Microsoft's compiler's: configured with any
# other compiler, velmor refuses them at once with a message that says so,
# rather than failing later on "/W4: no such file".
# Usage: cmake -DSOURCE=... -DWORK=... -DGENERATOR=... -DCOMPILER=... -DFLAGS=... -P check_msvc_flags.cmake
file(REMOVE_RECURSE ${WORK})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK} -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${COMPILER}
          -DBUILD_TESTING=OFF "-DVELMOR_MSVC_FLAGS=${FLAGS}"
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
file(REMOVE_RECURSE ${WORK})
if(status EQUAL 0)
  message(FATAL_ERROR "configured with VELMOR_MSVC_FLAGS=${FLAGS} and a compiler that is not MSVC:\n${output}")
endif()
string(REGEX REPLACE "[ \n]+" " " flat "${output}")
if(NOT flat MATCHES "VELMOR_MSVC_FLAGS .* are flags of Microsoft's C\\+\\+ compiler")
  message(FATAL_ERROR "the configure failed, but not for the msvc flags:\n${output}")
endif()
