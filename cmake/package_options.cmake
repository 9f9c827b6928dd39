# Read by cpack once per package format. Debian keeps the license text in
# /usr/share/doc/velmor/copyright, and lintian counts a second copy as an
# extra license file, so the .deb installs only the files outside the
# "license" component that the archives carry as well.
if(CPACK_GENERATOR STREQUAL "DEB")
  string(REPLACE ";ALL;" ";Unspecified;" CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_INSTALL_CMAKE_PROJECTS}")
endif()
