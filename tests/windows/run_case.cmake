# One run of velmor.exe as a CI runner or a service starts it: through the
# no-window launcher (a console nobody can type at, so no key wait), with
# standard input from CASE.input, in a fresh directory. The bytes on
# standard output and standard error and in velmor.txt must be those of
# CASE.stdout, CASE.stderr and CASE.file, and the exit status STATUS; a
# case without CASE.file must leave no velmor.txt. ARGS, if given, follow
# the program's name on its command line. With DIRECTORY_IN_THE_WAY, velmor.txt is a directory and only the start of the
# message is compared (the reason is the system's own text). Needs neither
# fork nor a pseudo-terminal, so it runs natively on Windows and under Wine.
# Usage: cmake -DRUNNER=... -DLAUNCHER=... -DPROGRAM=... -DCASES=... -DCASE=... -DSTATUS=...
#              -DWORK=... [-DARGS=...] [-DDIRECTORY_IN_THE_WAY=ON] -P run_case.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${PROGRAM} DESTINATION ${WORK})
file(COPY ${CASES}/${CASE}.input DESTINATION ${WORK})
if(DIRECTORY_IN_THE_WAY)
  file(MAKE_DIRECTORY ${WORK}/velmor.txt)
endif()
set(ARGS_TEXT "")
if(DEFINED ARGS)
  set(ARGS_TEXT " ${ARGS}")
endif()
execute_process(
  COMMAND ${RUNNER} ${LAUNCHER} ${CASE}.input 60000 ".\\velmor.exe${ARGS_TEXT}"
  WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE status
  # Files, not variables: execute_process takes the CR out of a CR LF.
  OUTPUT_FILE ${WORK}/stdout
  ERROR_FILE ${WORK}/stderr
  TIMEOUT 120)

set(failures "")
if(NOT "${status}" STREQUAL "${STATUS}")
  string(APPEND failures "exit status ${status}, want ${STATUS}\n")
endif()
# Read and compared as hexadecimal: on Windows file(READ) would take the CR
# out of a CR LF too, and a missing last line end shows.
function(velmor_compare what got_file expected_file)
  file(READ ${got_file} got HEX)
  file(READ ${expected_file} expected HEX)
  if(NOT got STREQUAL expected)
    string(REGEX REPLACE "(..)" "\\1 " got "${got}")
    string(REGEX REPLACE "(..)" "\\1 " expected "${expected}")
    set(failures "${failures}${what}:\n  got  ${got}\n  want ${expected}\n" PARENT_SCOPE)
  endif()
endfunction()
velmor_compare("standard output" ${WORK}/stdout ${CASES}/${CASE}.stdout)
if(DIRECTORY_IN_THE_WAY)
  file(READ ${WORK}/stderr err)
  if(NOT err MATCHES "^velmor: cannot open velmor.txt: [^\n]+\n$")
    string(APPEND failures "standard error is not one 'cannot open velmor.txt' message: ${err}\n")
  endif()
else()
  velmor_compare("standard error" ${WORK}/stderr ${CASES}/${CASE}.stderr)
  if(NOT EXISTS ${CASES}/${CASE}.file)
    if(EXISTS ${WORK}/velmor.txt)
      string(APPEND failures "velmor.txt was made, and this run must touch no file\n")
    endif()
  elseif(EXISTS ${WORK}/velmor.txt)
    velmor_compare("velmor.txt" ${WORK}/velmor.txt ${CASES}/${CASE}.file)
  else()
    string(APPEND failures "no velmor.txt\n")
  endif()
endif()
file(REMOVE_RECURSE ${WORK})
if(failures)
  message(FATAL_ERROR "${CASE}:\n${failures}")
endif()
