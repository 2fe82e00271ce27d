# Read by CPack before it packages: the package's time stamps are those of
# the newest changelog entry (see packaging/reproducible.cmake).
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} "${CPACK_DULMAR_SOURCE_DATE_EPOCH}")
endif()
