# Debian's hardening flags, as a package built by debhelper gets them (on
# the target dulmar_build_flags, which cmake/build_flags.cmake makes):
# fortified libc calls, stack protector, format checks, relocations made
# read-only and bound at start. Only these flags are taken from
# dpkg-buildflags: the build type keeps choosing optimisation and debug
# information. Fortification needs an optimised build, so debug and
# sanitizer builds go without.
option(DULMAR_HARDENING "Build optimised builds with Debian's hardening flags" ON)
set(DULMAR_HARDENED OFF)  # whether they were applied, for the package test
find_program(DULMAR_DPKG_BUILDFLAGS dpkg-buildflags)
if(DULMAR_HARDENING AND DULMAR_DPKG_BUILDFLAGS
   AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$"
   AND NOT DULMAR_SANITIZE AND NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  set(DULMAR_HARDENED ON)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${DULMAR_DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    foreach(flag IN LISTS flags)
      if(flag MATCHES "^-(D_FORTIFY_SOURCE|fstack-|fcf-protection|Wformat|Werror=format)")
        target_compile_options(dulmar_build_flags INTERFACE ${flag})
      elseif(flag MATCHES "^-Wl,-z,")
        target_link_options(dulmar_build_flags INTERFACE ${flag})
      endif()
    endforeach()
  endforeach()
endif()
