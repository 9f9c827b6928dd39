# velmor.exe's resources, included by src/CMakeLists.txt when the target is
# Windows: the application manifest and the version resource, both made
# from the version of project(), into velmor.rc and velmor.exe.manifest in
# the build tree's top folder, and compiled into velmor.exe.
enable_language(RC)

set(VELMOR_VERSION_PARTS ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR} ${PROJECT_VERSION_PATCH} ${PROJECT_VERSION_TWEAK})
list(TRANSFORM VELMOR_VERSION_PARTS REPLACE "^$" "0")
list(LENGTH VELMOR_VERSION_PARTS parts)
while(parts LESS 4)
  list(APPEND VELMOR_VERSION_PARTS 0)
  math(EXPR parts "${parts} + 1")
endwhile()
list(JOIN VELMOR_VERSION_PARTS "," VELMOR_VERSION_COMMAS)
list(JOIN VELMOR_VERSION_PARTS "." VELMOR_VERSION_QUAD)

set(VELMOR_MANIFEST ${PROJECT_BINARY_DIR}/velmor.exe.manifest)
configure_file(${CMAKE_CURRENT_LIST_DIR}/velmor.exe.manifest.in ${VELMOR_MANIFEST} @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/velmor.rc.in ${PROJECT_BINARY_DIR}/velmor.rc @ONLY)
target_sources(velmor PRIVATE ${PROJECT_BINARY_DIR}/velmor.rc)
# windres does not see the manifest as a dependency of the .rc.
set_property(SOURCE ${PROJECT_BINARY_DIR}/velmor.rc APPEND PROPERTY OBJECT_DEPENDS ${VELMOR_MANIFEST})
# Microsoft's linker makes and embeds a manifest of its own as resource 1
# unless told not to, and two of them fail the link (CVT1100, duplicate
# resource, then LNK1123): under MSVC the .rc's stays the only one, as with
# mingw-w64, whose linker makes none.
if(MSVC)
  target_link_options(velmor PRIVATE /MANIFEST:NO)
endif()
