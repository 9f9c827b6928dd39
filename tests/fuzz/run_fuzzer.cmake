# Runs one libFuzzer target for a bounded time, as a test: new inputs go to a
# working corpus in the build directory (the committed seeds are only read),
# findings go to the artifact directory, and the test fails on any finding.
# Prints libFuzzer's final statistics (executions, executions per second).
#
# Variables: FUZZER, SEEDS, WORK, ARTIFACTS, SECONDS, MAX_LEN.
file(MAKE_DIRECTORY "${WORK}" "${ARTIFACTS}")
set(log "${ARTIFACTS}/fuzz.log")
execute_process(
  COMMAND "${FUZZER}"
    -max_total_time=${SECONDS}
    -timeout=10
    -max_len=${MAX_LEN}
    -print_final_stats=1
    "-artifact_prefix=${ARTIFACTS}/"
    "${WORK}" "${SEEDS}"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
file(WRITE "${log}" "${output}")

string(REGEX MATCHALL "stat::[a-z_]+: *[0-9]+" stats "${output}")
string(REGEX MATCH "Done [0-9]+ runs in [0-9]+ second\\(s\\)" done "${output}")
foreach(line IN LISTS stats done)
  message("${line}")
endforeach()

if(NOT status EQUAL 0)
  string(LENGTH "${output}" length)
  if(length GREATER 8000)
    math(EXPR from "${length} - 8000")
    string(SUBSTRING "${output}" ${from} -1 output)
  endif()
  message(FATAL_ERROR "${output}\nfuzzer exited with ${status}; the input is in ${ARTIFACTS}, the log in ${log}")
endif()
