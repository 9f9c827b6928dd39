# The Windows SDK's <windows.h> defines min and max as function-like macros
# unless NOMINMAX is defined first, and then std::min(a, b) does not compile
# with Microsoft's compiler. mingw-w64's libstdc++ defines NOMINMAX in its
# own configuration header and undefines the macros, so the cross build
# cannot meet this through any <windows.h>. This check compiles each
# translation unit of this build that reaches <windows.h> (read from
# compile_commands.json) with the SDK's two macros defined right after its
# last #include, where Microsoft's compiler would have them in force, unless
# the build (-DNOMINMAX) or the file itself (#define NOMINMAX before the
# include) asks for NOMINMAX. A unit that compiles only without the macros
# fails the check.
#
#   cmake -DCOMMANDS=compile_commands.json -DSOURCE=<source tree> -DWORK=<scratch folder>
#         -P check_sdk_min_max.cmake
cmake_minimum_required(VERSION 3.25)
foreach(var COMMANDS SOURCE WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_sdk_min_max.cmake needs -D${var}=...")
  endif()
endforeach()

set(sdk_macros
  "#define min(a,b) (((a) < (b)) ? (a) : (b))\n#define max(a,b) (((a) > (b)) ? (a) : (b))\n")

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# Writes to OUT the text of CONTENT with the SDK's macros after its last
# #include line, and a #line that gives messages the original file's lines.
function(with_sdk_macros content original out)
  set(head "${content}")
  while(TRUE)
    string(FIND "${head}" "#include" at REVERSE)
    if(at EQUAL -1)
      message(FATAL_ERROR "${original}: no #include")
    endif()
    string(SUBSTRING "${head}" 0 ${at} before)
    # Only an #include that begins its line, after blanks, counts.
    if(before STREQUAL "" OR before MATCHES "\n[ \t]*$")
      break()
    endif()
    set(head "${before}")
  endwhile()
  string(SUBSTRING "${content}" ${at} -1 rest)
  string(FIND "${rest}" "\n" end)
  math(EXPR cut "${at} + ${end} + 1")
  string(SUBSTRING "${content}" 0 ${cut} first)
  string(SUBSTRING "${content}" ${cut} -1 second)
  string(REGEX MATCHALL "\n" lines "${first}")
  list(LENGTH lines line)
  math(EXPR line "${line} + 1")
  set(${out} "${first}${sdk_macros}#line ${line} \"${original}\"\n${second}" PARENT_SCOPE)
endfunction()

file(READ ${COMMANDS} commands)
string(JSON count LENGTH "${commands}")
math(EXPR last "${count} - 1")
set(reached 0)
set(checked "")
set(build_asks "")
set(file_asks "")
set(failed "")
set(sentinel_flags "")
foreach(i RANGE ${last})
  string(JSON file GET "${commands}" ${i} file)
  string(JSON directory GET "${commands}" ${i} directory)
  string(JSON command GET "${commands}" ${i} command)
  cmake_path(IS_PREFIX SOURCE "${file}" NORMALIZE ours)
  if(NOT ours OR NOT file MATCHES "\\.(c|cc|cpp|cxx)$")
    continue()
  endif()

  # The command without its output and input: the compiler and its flags.
  separate_arguments(words UNIX_COMMAND "${command}")
  set(flags "")
  set(skip FALSE)
  set(asks FALSE)
  set(previous "")
  foreach(word IN LISTS words)
    if(skip)
      set(skip FALSE)
    elseif(word STREQUAL "-o" OR word STREQUAL "-c")
      set(skip TRUE)
    elseif(word STREQUAL file)
    else()
      list(APPEND flags "${word}")
      if(word MATCHES "^[-/]DNOMINMAX(=.*)?$" OR (previous STREQUAL "-D" AND word MATCHES "^NOMINMAX(=.*)?$"))
        set(asks TRUE)
      endif()
    endif()
    set(previous "${word}")
  endforeach()

  execute_process(COMMAND ${flags} -M ${file}
                  WORKING_DIRECTORY ${directory}
                  RESULT_VARIABLE status OUTPUT_VARIABLE depends ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${file}: its dependencies could not be listed:\n${errors}")
  endif()
  string(TOLOWER "${depends}" depends)
  if(NOT depends MATCHES "[/\\]windows\\.h")
    continue()
  endif()
  math(EXPR reached "${reached} + 1")
  cmake_path(RELATIVE_PATH file BASE_DIRECTORY ${SOURCE} OUTPUT_VARIABLE name)
  if(asks)
    list(APPEND build_asks ${name})
    if(NOT sentinel_flags)
      set(sentinel_flags "${flags}")
      set(sentinel_directory "${directory}")
    endif()
    continue()
  endif()

  # The file asks when it defines NOMINMAX before its first #include of
  # <windows.h>, or before its first #include when a header brings it.
  file(READ ${file} content)
  string(REGEX MATCH "[ \t]*#[ \t]*include[ \t]*<[Ww][Ii][Nn][Dd][Oo][Ww][Ss]\\.[Hh]>" direct "${content}")
  if(direct)
    string(FIND "${content}" "${direct}" first_include)
  else()
    string(FIND "${content}" "#include" first_include)
  endif()
  string(SUBSTRING "${content}" 0 ${first_include} before_include)
  if(before_include MATCHES "(^|\n)[ \t]*#[ \t]*define[ \t]+NOMINMAX")
    list(APPEND file_asks ${name})
    continue()
  endif()

  if(NOT sentinel_flags)
    set(sentinel_flags "${flags}")
    set(sentinel_directory "${directory}")
  endif()
  cmake_path(GET file PARENT_PATH file_directory)
  cmake_path(GET file FILENAME leaf)
  with_sdk_macros("${content}" "${file}" wrapped)
  set(copy ${WORK}/${i}_${leaf})
  file(WRITE ${copy} "${wrapped}")
  execute_process(COMMAND ${flags} -fsyntax-only -iquote ${file_directory} ${copy}
                  WORKING_DIRECTORY ${directory}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  list(APPEND checked ${name})
  if(NOT status EQUAL 0)
    list(APPEND failed ${name})
    message("${name} with the SDK's min and max:\n${output}")
  endif()
endforeach()

if(reached EQUAL 0)
  message(FATAL_ERROR "no translation unit of ${COMMANDS} reaches <windows.h>: is this the Windows build?")
endif()

# The check itself: a unit that uses std::min after <windows.h> must fail
# under the macros, or the check would pass anything.
file(WRITE ${WORK}/sentinel.cpp
  "#include <windows.h>\n#include <algorithm>\nint smaller(int a, int b) { return std::min(a, b); }\n")
file(READ ${WORK}/sentinel.cpp sentinel)
with_sdk_macros("${sentinel}" "${WORK}/sentinel.cpp" wrapped)
file(WRITE ${WORK}/sentinel_with_macros.cpp "${wrapped}")
set(sentinel_flags_plain "")
foreach(word IN LISTS sentinel_flags)
  if(NOT word MATCHES "^[-/]DNOMINMAX(=.*)?$")
    list(APPEND sentinel_flags_plain "${word}")
  endif()
endforeach()
execute_process(COMMAND ${sentinel_flags_plain} -fsyntax-only ${WORK}/sentinel.cpp
                WORKING_DIRECTORY ${sentinel_directory} RESULT_VARIABLE plain OUTPUT_QUIET ERROR_VARIABLE errors)
execute_process(COMMAND ${sentinel_flags_plain} -fsyntax-only ${WORK}/sentinel_with_macros.cpp
                WORKING_DIRECTORY ${sentinel_directory} RESULT_VARIABLE macros OUTPUT_QUIET ERROR_QUIET)
if(NOT plain EQUAL 0 OR macros EQUAL 0)
  message(FATAL_ERROR "the check does not tell std::min under the SDK's macros from without them "
                      "(without: ${plain}, with: ${macros})\n${errors}")
endif()

list(JOIN checked ", " checked_text)
list(JOIN build_asks ", " build_text)
list(JOIN file_asks ", " file_text)
message("${reached} translation units reach <windows.h>")
message("  the build defines NOMINMAX for: ${build_text}")
message("  the file defines NOMINMAX for: ${file_text}")
message("  compiled with the SDK's min and max: ${checked_text}")
if(failed)
  list(JOIN failed ", " failed_text)
  message(FATAL_ERROR "fail under the Windows SDK's min and max macros: ${failed_text}")
endif()
