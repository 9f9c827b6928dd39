# Build step: compresses INPUT into OUTPUT with gzip -9n (no name, no time
# stamp, so equal inputs give equal bytes).
# Usage: cmake -DGZIP=... -DINPUT=... -DOUTPUT=... -P gzip_file.cmake
execute_process(COMMAND ${GZIP} -9 -n -c ${INPUT} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "gzip -9 -n ${INPUT}: ${status}")
endif()
