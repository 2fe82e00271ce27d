# A package built twice is the same package: the same source gives the same
# bytes in any folder and at any time, as Debian's reproducible builds ask.
#
# No build path inside. The compiler writes the source and build folders
# into the debug information and into __FILE__; mapped to "." they read
# the same from every folder, and so does the build-id, a hash of the
# linked program taken before it is stripped. (gdb then finds the sources
# when started in the source folder.) Debug builds keep the full paths.
# The last map that matches wins: the build folder may lie inside the
# source folder, and the layers' include roots (cmake/include_roots.cmake)
# inside the build folder.
set(DULMAR_MAP_PATHS OFF)
if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(DULMAR_MAP_PATHS ON)
  target_compile_options(dulmar_build_flags INTERFACE
    -ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)
endif()

# Time stamps: those of the newest changelog entry (SOURCE_DATE_EPOCH), not
# the moment of the build; from the changelog because a source tarball has
# no git history to ask. A SOURCE_DATE_EPOCH set by the caller (a Debian
# build sets it from the same changelog) comes first. CPack reads it from
# its environment, which packaging/cpack_project.cmake sets.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(DULMAR_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  # " -- NAME <MAIL>  Sun, 13 Dec 2026 10:00:00 +0000", the first trailer.
  file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog trailer REGEX "^ -- " LIMIT_COUNT 1)
  string(REGEX REPLACE "^ -- .*>  " "" changelog_date "${trailer}")
  execute_process(COMMAND date -u -d "${changelog_date}" +%s
    OUTPUT_VARIABLE DULMAR_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE status ERROR_QUIET)
  if(NOT status EQUAL 0 OR NOT DULMAR_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "packaging/changelog: no date in its first trailer line: '${trailer}'")
  endif()
endif()
set(CPACK_DULMAR_SOURCE_DATE_EPOCH ${DULMAR_SOURCE_DATE_EPOCH})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/packaging/cpack_project.cmake)

# Folders in the package are 755 whatever the umask of the one who packages.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
