# NEWS.txt of the Windows zip, made from NEWS.md, the one list of changes:
# the changes that concern velmor.exe, as plain text for a Windows user (CR
# LF line ends, UTF-8 with a byte order mark where a character is not
# ASCII, so that Notepad and every other editor read it alike). NEWS.md's
# opening paragraph, which is about the sources, is left out, and so is
# every entry that starts with "Linux:", "Linux and macOS:" or "Building:";
# "Windows: " in front of an entry is dropped (every entry there is one), and
# the next word gets its capital unless it is the name velmor. The
# Markdown becomes text: a version heading gets a line of dashes under it,
# the backticks go, and each entry is wrapped again to 76 columns.
#
#   velmor_windows_news(NEWS_MD NEWS_TXT)

function(velmor_windows_news input output)
  file(READ ${input} text)
  # While the text is a CMake list, stand-ins for the characters a list
  # treats as its own.
  string(ASCII 1 semicolon)
  string(ASCII 2 open_bracket)
  string(ASCII 3 close_bracket)
  string(REPLACE ";" "${semicolon}" text "${text}")
  string(REPLACE "[" "${open_bracket}" text "${text}")
  string(REPLACE "]" "${close_bracket}" text "${text}")
  string(REPLACE "`" "" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")

  set(crlf "\r\n")
  set(result "What changed in velmor for Windows${crlf}")
  string(APPEND result "==================================${crlf}${crlf}")
  string(APPEND result "The changes of velmor.exe from version to version, newest first.${crlf}")
  set(started FALSE)  # past NEWS.md's opening paragraph
  set(entry "")       # the entry being read, on one line
  set(bullet "")      # "- " for a list entry, "" for a paragraph
  set(blank TRUE)     # a blank line is owed before what comes next

  # Appends the entry read so far, unless it is one that velmor.exe has no
  # part in.
  macro(flush_entry)
    if(NOT entry STREQUAL "")
      string(STRIP "${entry}" entry)
      if(NOT entry MATCHES "^(Linux|Linux and macOS|Building): ")
        if(entry MATCHES "^Windows: velmor")
          string(SUBSTRING "${entry}" 9 -1 entry)
        elseif(entry MATCHES "^Windows: (.)(.*)$")
          string(TOUPPER "${CMAKE_MATCH_1}" first)
          set(entry "${first}${CMAKE_MATCH_2}")
        endif()
        if(blank)
          string(APPEND result "${crlf}")
          set(blank FALSE)
        endif()
        string(REGEX REPLACE " +" ";" words "${entry}")
        set(wrapped "${bullet}")
        string(LENGTH "${bullet}" indent)
        string(REPEAT " " ${indent} continuation)
        foreach(word IN LISTS words)
          if(wrapped STREQUAL bullet)
            string(APPEND wrapped "${word}")
          else()
            string(LENGTH "${wrapped} ${word}" length)
            if(length GREATER 76)
              string(APPEND result "${wrapped}${crlf}")
              set(wrapped "${continuation}${word}")
            else()
              string(APPEND wrapped " ${word}")
            endif()
          endif()
        endforeach()
        string(APPEND result "${wrapped}${crlf}")
      endif()
      set(entry "")
    endif()
  endmacro()

  # Ends the entry read so far and starts the section named ${heading}.
  macro(start_section)
    flush_entry()
    set(started TRUE)
    string(LENGTH "${heading}" length)
    string(REPEAT "-" ${length} underline)
    string(APPEND result "${crlf}${crlf}${heading}${crlf}${underline}${crlf}")
    set(blank TRUE)
  endmacro()

  foreach(line IN LISTS lines)
    if(line MATCHES "^## (.*)$")
      set(heading "velmor ${CMAKE_MATCH_1}")
      start_section()
    elseif(line MATCHES "^Changes since (.*), for the next version:$")
      # The changes no release holds yet: a heading of their own.
      set(heading "Changes since velmor ${CMAKE_MATCH_1}")
      start_section()
    elseif(NOT started)
    elseif(line STREQUAL "")
      flush_entry()
      set(blank TRUE)
    elseif(line MATCHES "^- (.*)$")
      set(first_line "${CMAKE_MATCH_1}") # before flush_entry's own matches
      flush_entry()
      set(bullet "- ")
      set(entry "${first_line}")
    elseif(line MATCHES "^  +(.*)$" AND NOT entry STREQUAL "")
      string(APPEND entry " ${CMAKE_MATCH_1}")
    else()
      flush_entry()
      set(bullet "")
      set(entry "${line}")
    endif()
  endforeach()
  flush_entry()

  string(REPLACE "${semicolon}" ";" result "${result}")
  string(REPLACE "${open_bracket}" "[" result "${result}")
  string(REPLACE "${close_bracket}" "]" result "${result}")
  if(result MATCHES "[^\t\r\n -~]")
    string(ASCII 239 187 191 byte_order_mark)
    set(result "${byte_order_mark}${result}")
  endif()
  file(WRITE ${output} "${result}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${input})
endfunction()
