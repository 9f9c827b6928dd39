# Installation and packages. `cmake --install` puts the program, its
# manual page, README.md, NEWS.md and the license under the prefix in the GNU
# layout (CMAKE_INSTALL_DOCDIR for the documents); CPack turns the same
# install into a .tar.gz on Linux, and into a .zip holding velmor.exe and
# the Windows user's README.txt, LICENSE.txt and NEWS.txt when the build is
# for Windows. The .deb takes the program and the manual page
# and, in place of the documents, Debian's copyright file and changelog,
# which nothing else installs (component "debian").
include(GNUInstallDirs)

# Name and address in the Maintainer field of the .deb and in its changelog;
# whoever builds packages for others sets their own.
set(VELMOR_PACKAGE_MAINTAINER "velmor authors <velmor@example.org>" CACHE STRING
    "Maintainer of the Debian package: a name and an address in angle brackets")

if(WIN32)
  # A Windows user unpacks the archive and runs velmor.exe from its top
  # folder; a manual page is of no use there, and neither is the project's
  # README.md, which is written for building velmor. README.txt is the
  # guide for the person who runs it; it, the license and the news are
  # plain text with CR LF line ends, which every Windows editor shows, and
  # a .txt name, which Explorer opens with a double click. The news are
  # NEWS.md's changes that concern velmor.exe (cmake/windows_news.cmake).
  set(windows_doc_dir ${PROJECT_BINARY_DIR}/doc)
  foreach(pair "docs/windows_readme.txt.in;README.txt" "LICENSE;LICENSE.txt")
    list(GET pair 0 source)
    list(GET pair 1 output)
    configure_file(${PROJECT_SOURCE_DIR}/${source} ${windows_doc_dir}/${output} @ONLY NEWLINE_STYLE CRLF)
  endforeach()
  include(${PROJECT_SOURCE_DIR}/cmake/windows_news.cmake)
  velmor_windows_news(${PROJECT_SOURCE_DIR}/NEWS.md ${windows_doc_dir}/NEWS.txt)
  install(TARGETS velmor RUNTIME DESTINATION .)
  install(FILES ${windows_doc_dir}/README.txt ${windows_doc_dir}/LICENSE.txt ${windows_doc_dir}/NEWS.txt
          DESTINATION .)
else()
  # The program of a plain install and of the .deb (component program) uses
  # the system's C library; the tarball's (static_program, which nothing
  # else installs) has it inside (cmake/runtime_linking.cmake).
  install(TARGETS velmor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
  if(VELMOR_STATIC_PROGRAM)
    install(TARGETS velmor_static RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT static_program
            EXCLUDE_FROM_ALL)
  endif()

  # Debian wants the manual page and the changelog compressed with gzip -9n:
  # -n leaves out the name and time stamp, so the same sources give the same
  # bytes.
  find_program(VELMOR_GZIP gzip REQUIRED)
  set(doc_build_dir ${PROJECT_BINARY_DIR}/doc)
  set(compressed)
  foreach(pair "docs/velmor.1;velmor.1.gz" "cmake/deb/changelog;changelog.gz")
    list(GET pair 0 source)
    list(GET pair 1 output)
    add_custom_command(OUTPUT ${doc_build_dir}/${output}
      COMMAND ${CMAKE_COMMAND} -DGZIP=${VELMOR_GZIP} -DINPUT=${PROJECT_SOURCE_DIR}/${source}
              -DOUTPUT=${doc_build_dir}/${output} -P ${PROJECT_SOURCE_DIR}/cmake/gzip_file.cmake
      DEPENDS ${PROJECT_SOURCE_DIR}/${source} ${PROJECT_SOURCE_DIR}/cmake/gzip_file.cmake
      COMMENT "Compressing ${source}"
      VERBATIM)
    list(APPEND compressed ${doc_build_dir}/${output})
  endforeach()
  add_custom_target(velmor_docs ALL DEPENDS ${compressed})

  # The copyright file in Debian's machine-readable format, its license
  # text taken from LICENSE (one space in front of each line, " ." for an
  # empty one).
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE license_text)
  string(REGEX REPLACE "\n+$" "" license_text "${license_text}")
  string(REPLACE "\n" "\n " license_text " ${license_text}")
  string(REGEX REPLACE "\n \n" "\n .\n" license_text "${license_text}")
  file(WRITE ${doc_build_dir}/copyright
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: velmor\n"
    "\n"
    "Files: *\n"
    "Copyright: 2026 the velmor authors\n"
    "License: Expat\n"
    "${license_text}\n")

  install(FILES ${doc_build_dir}/velmor.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  # Debian's own files: only the .deb carries them (cmake/package_options.cmake),
  # in /usr/share/doc/velmor, where Debian wants them whatever the docdir.
  install(FILES ${doc_build_dir}/copyright ${doc_build_dir}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/velmor COMPONENT debian EXCLUDE_FROM_ALL)
  # The documents of a plain install and of the archive; the .deb leaves
  # them out, as Debian keeps the license in the copyright file only and
  # lintian counts a second copy as an extra license file.
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/NEWS.md ${PROJECT_SOURCE_DIR}/LICENSE
          DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT docs)
endif()

set(CPACK_PACKAGE_NAME velmor)
set(CPACK_PACKAGE_VENDOR "the velmor authors")
set(CPACK_PACKAGE_CONTACT "${VELMOR_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Packages land in the build directory whatever directory cpack runs in, so
# none is ever left in the source tree.
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
# The program goes into every package without its symbols (CMAKE_STRIP: the
# cross toolchain's own strip for velmor.exe).
set(CPACK_STRIP_FILES ON)

# The source package (cpack --config CPackSourceConfig.cmake, or the target
# package_source): one .tar.gz of exactly the files git tracks, which
# cmake/package_options.cmake gathers when cpack runs; from a tree that is
# not a git checkout (an unpacked source package), the tree without build
# trees and git's own files.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/\\\\.git$" "/build[^/]*/" "/\\\\.cache/")
set(CPACK_VELMOR_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/package_options.cmake)
set(CPACK_VELMOR_STATIC_PROGRAM ${VELMOR_STATIC_PROGRAM})

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  # CPack would call every non-MSVC Windows build "win32"; name the
  # archive after the real word size.
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME win64)
  else()
    set(CPACK_SYSTEM_NAME win32)
  endif()
else()
  set(CPACK_GENERATOR DEB TGZ)
  # The .deb installs /usr/bin/velmor, /usr/share/man/man1/velmor.1.gz and
  # /usr/share/doc/velmor/{copyright,changelog.gz} (cmake/package_options.cmake).
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  # CPack puts the summary line in front of this.
  string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "velmor reads entries from standard input and stores every one exactly\n"
    "as typed on its own CR LF line of velmor.txt in the current directory.\n"
    "At the end of input it reads the file back and prints each whole number\n"
    "with 20 percent of it, warning about entries that are not whole numbers,\n"
    "then waits for one key press at the terminal.")
  # The C and C++ runtime versions come from the binary itself
  # (dpkg-shlibdeps, from dpkg-dev).
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
