# Read by cpack once per package format. The .deb takes the program and the
# manual page (component Unspecified) and Debian's copyright file and
# changelog (component debian, which nothing else installs), but not the
# documents of the "docs" component: Debian keeps the license in the
# copyright file only, and lintian counts a second copy as an extra license
# file. The archives take what a plain `cmake --install` installs.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(velmor_projects)
  foreach(component Unspecified debian)
    string(REPLACE ";ALL;" ";${component};" project "${CPACK_INSTALL_CMAKE_PROJECTS}")
    list(APPEND velmor_projects ${project})
  endforeach()
  set(CPACK_INSTALL_CMAKE_PROJECTS "${velmor_projects}")
endif()
