# Every flag the project's own code is compiled and linked with, in one
# place: the interface target dulmar_build_flags, which the rules library
# passes on to everything built on it and every other program of the
# project links itself. Nothing is set for a whole folder, so a library
# from the system, a configure check and the compiler's own probes see the
# toolchain's flags alone.
add_library(dulmar_build_flags INTERFACE)
target_compile_options(dulmar_build_flags INTERFACE -Wall -Wextra -Wpedantic)

# Every stored float bit for bit as the rules say, on every processor.
include(${CMAKE_CURRENT_LIST_DIR}/exact_floats.cmake)
target_compile_options(dulmar_build_flags INTERFACE ${DULMAR_EXACT_FLOAT_FLAGS})

# The sanitizers, by name as -fsanitize= takes them (the asan and fuzz
# presets set them). A fault stops the program at once rather than scroll
# by, and the frame pointers give whole stacks.
set(DULMAR_SANITIZE "" CACHE STRING
    "Sanitizers for the project's code, as -fsanitize= takes them (address,undefined,...)")
if(DULMAR_SANITIZE)
  target_compile_options(dulmar_build_flags INTERFACE
    -fsanitize=${DULMAR_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(dulmar_build_flags INTERFACE -fsanitize=${DULMAR_SANITIZE})
endif()

# The same package from every build of the same source.
include(${PROJECT_SOURCE_DIR}/packaging/reproducible.cmake)

if(EMSCRIPTEN)
  # WebAssembly: the driver reports a bad script by an exception, so the
  # whole build keeps them (Emscripten leaves them out by default), and
  # every link carries their runtime.
  target_compile_options(dulmar_build_flags INTERFACE -fexceptions)
  target_link_options(dulmar_build_flags INTERFACE -fexceptions)
else()
  # Debian's hardening, as its packages have it.
  include(${PROJECT_SOURCE_DIR}/packaging/hardening.cmake)
endif()
