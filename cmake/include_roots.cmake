# Each layer's headers are named from an include root that holds that
# layer alone: a folder of the build with a link to each of the layer's
# source folders, under the name the sources use ("game/game.h"). A layer
# then cannot even name a header of a layer above it: the rules see game/
# and table/, the look look/, the shell shell/, the page's calls web/,
# each with what it links.
#
# dulmar_include_root(TARGET SCOPE ROOT DIR...): TARGET (PUBLIC, PRIVATE
# or INTERFACE as SCOPE) takes the root ROOT, holding src/DIR for each DIR.
function(dulmar_include_root target scope root)
  set(root_dir ${PROJECT_BINARY_DIR}/include/${root})
  file(MAKE_DIRECTORY ${root_dir})
  foreach(dir IN LISTS ARGN)
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${dir} ${root_dir}/${dir} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${root_dir})
  if(DULMAR_MAP_PATHS)
    # Recorded as the source folders they lead to (packaging/reproducible.cmake),
    # after the build folder's own map, so that this one wins.
    target_compile_options(dulmar_build_flags INTERFACE -ffile-prefix-map=${root_dir}=./src)
  endif()
endfunction()
