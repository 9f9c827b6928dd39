# Installation and packages. `cmake --install` puts the program and its
# manual page under the prefix in the GNU layout; CPack turns the same
# install into a .deb and a .tar.gz on Linux, and into a .zip holding
# velmor.exe when the build is for Windows.
include(GNUInstallDirs)

if(WIN32)
  # A Windows user unpacks the archive and runs velmor.exe from its top
  # folder; a manual page is of no use there, the README is.
  install(TARGETS velmor RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
else()
  install(TARGETS velmor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/docs/velmor.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(CPACK_PACKAGE_NAME velmor)
set(CPACK_PACKAGE_VENDOR "velmor developers")
set(CPACK_PACKAGE_CONTACT "velmor developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Packages land in the build directory whatever directory cpack runs in, so
# none is ever left in the source tree.
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})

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
  set(CPACK_STRIP_FILES ON)
  # The .deb installs /usr/bin/velmor and /usr/share/man/man1/velmor.1.
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  # CPack puts the summary line in front of this.
  string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "velmor reads whole numbers from standard input, stores each one exactly\n"
    "as typed on its own CR LF line of velmor.txt in the current directory,\n"
    "and at the end of input prints every number with 20 percent of it.")
  # The C and C++ runtime versions come from the binary itself
  # (dpkg-shlibdeps, from dpkg-dev).
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
