# One run of velmor.exe as a CI runner or a service starts it: through the
# no-window launcher (a console nobody can type at, so no key wait), with
# standard input from CASE.input, in a fresh directory. The bytes on
# standard output and standard error and in velmor.txt must be those of
# CASE.stdout, CASE.stderr and CASE.file, and the exit status STATUS. With
# DIRECTORY_IN_THE_WAY, velmor.txt is a directory and only the start of the
# message is compared (the reason is the system's own text). Needs neither
# fork nor a pseudo-terminal, so it runs natively on Windows and under Wine.
# Usage: cmake -DRUNNER=... -DLAUNCHER=... -DPROGRAM=... -DCASES=... -DCASE=... -DSTATUS=...
#              -DWORK=... [-DDIRECTORY_IN_THE_WAY=ON] -P run_case.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${PROGRAM} DESTINATION ${WORK})
file(COPY ${CASES}/${CASE}.input DESTINATION ${WORK})
if(DIRECTORY_IN_THE_WAY)
  file(MAKE_DIRECTORY ${WORK}/velmor.txt)
endif()
execute_process(
  COMMAND ${RUNNER} ${LAUNCHER} ${CASE}.input 60000 ".\\velmor.exe"
  WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  TIMEOUT 120)

set(failures "")
if(NOT "${status}" STREQUAL "${STATUS}")
  string(APPEND failures "exit status ${status}, want ${STATUS}\n")
endif()
# Compared as hexadecimal, so that a CR or a missing last line end shows.
function(velmor_hex text result)
  string(HEX "${text}" hex)
  string(REGEX REPLACE "(..)" "\\1 " hex "${hex}")
  set(${result} "${hex}" PARENT_SCOPE)
endfunction()
function(velmor_compare what got expected_file)
  file(READ ${expected_file} expected)
  if(NOT got STREQUAL expected)
    velmor_hex("${got}" got_hex)
    velmor_hex("${expected}" expected_hex)
    set(failures "${failures}${what}:\n  got  ${got_hex}\n  want ${expected_hex}\n" PARENT_SCOPE)
  endif()
endfunction()
velmor_compare("standard output" "${out}" ${CASES}/${CASE}.stdout)
if(DIRECTORY_IN_THE_WAY)
  if(NOT err MATCHES "^velmor: cannot open velmor.txt: [^\n]+\n$")
    string(APPEND failures "standard error is not one 'cannot open velmor.txt' message: ${err}\n")
  endif()
else()
  velmor_compare("standard error" "${err}" ${CASES}/${CASE}.stderr)
  if(EXISTS ${WORK}/velmor.txt)
    file(READ ${WORK}/velmor.txt stored)
    velmor_compare("velmor.txt" "${stored}" ${CASES}/${CASE}.file)
  else()
    string(APPEND failures "no velmor.txt\n")
  endif()
endif()
file(REMOVE_RECURSE ${WORK})
if(failures)
  message(FATAL_ERROR "${CASE}:\n${failures}")
endif()
