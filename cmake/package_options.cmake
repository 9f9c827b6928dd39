# Read by cpack once per package format, for the source package too. The
# .deb takes the program (component program), the manual page (component
# Unspecified) and Debian's copyright file and changelog (component debian,
# which nothing else installs), but not the documents of the "docs"
# component: Debian keeps the license in the copyright file only, and
# lintian counts a second copy as an extra license file. The tarball takes
# what a plain `cmake --install` installs, but with the fully static program
# (component static_program) where the build makes one.
set(velmor_components)
if(CPACK_GENERATOR STREQUAL "DEB")
  set(velmor_components program Unspecified debian)
elseif(CPACK_GENERATOR STREQUAL "TGZ" AND CPACK_VELMOR_STATIC_PROGRAM AND NOT CPACK_INSTALLED_DIRECTORIES)
  set(velmor_components static_program Unspecified docs)
endif()
if(velmor_components)
  set(velmor_projects)
  foreach(component IN LISTS velmor_components)
    string(REPLACE ";ALL;" ";${component};" project "${CPACK_INSTALL_CMAKE_PROJECTS}")
    list(APPEND velmor_projects ${project})
  endforeach()
  set(CPACK_INSTALL_CMAKE_PROJECTS "${velmor_projects}")
endif()

# The source package: the installed directory is the source tree. In a git
# checkout it becomes a copy of exactly the tracked files, made afresh at
# each cpack run beside its packages (so that a build tree, a scratch file or an editor's
# backup inside the source tree stays out); file(COPY) keeps their modes
# and times. Elsewhere the ignore list of cmake/Install.cmake applies.
if(CPACK_INSTALLED_DIRECTORIES)
  execute_process(COMMAND git -c core.quotepath=off ls-files
                  WORKING_DIRECTORY ${CPACK_VELMOR_SOURCE_DIR}
                  RESULT_VARIABLE velmor_git_status
                  OUTPUT_VARIABLE velmor_tracked
                  ERROR_QUIET)
  if(velmor_git_status EQUAL 0 AND NOT velmor_tracked STREQUAL "")
    # Beside the packages (cpack -B), so that two cpack runs never share it.
    set(CPACK_VELMOR_SOURCE_TREE ${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/velmor-source-tree)
    file(REMOVE_RECURSE ${CPACK_VELMOR_SOURCE_TREE})
    string(REGEX REPLACE "\n$" "" velmor_tracked "${velmor_tracked}")
    string(REPLACE "\n" ";" velmor_tracked "${velmor_tracked}")
    foreach(velmor_file IN LISTS velmor_tracked)
      get_filename_component(velmor_dir ${velmor_file} DIRECTORY)
      file(COPY ${CPACK_VELMOR_SOURCE_DIR}/${velmor_file} DESTINATION ${CPACK_VELMOR_SOURCE_TREE}/${velmor_dir})
    endforeach()
    set(CPACK_INSTALLED_DIRECTORIES "${CPACK_VELMOR_SOURCE_TREE};/")
    set(CPACK_IGNORE_FILES "")
  endif()
endif()
