# The layers, enforced by the include path: a library's include path names its own
# folder and, through what it links, the folders of the layers below it, never the
# tree's root. A header of a layer above is not on it, so including one fails to compile.
#
# kvr_layer_includes(<target> <folder> [ABOVE <header>...])
# Puts <folder> on <target>'s public include path, by name ("Logger.h") and with the
# folder ("util/Logger.h"): the folder form comes from a root of the target's own that
# holds nothing but a link named <folder>. A folder shared with a library of a layer
# above names that library's headers after ABOVE: the target then gives its users a
# folder of links to the other headers (picked up again when a header is added).
function(kvr_layer_includes target folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "ABOVE")
  set(source "${CMAKE_SOURCE_DIR}/${folder}")
  set(root "${CMAKE_BINARY_DIR}/layers/${target}")
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  else()
    set(scope PUBLIC)
  endif()
  if(arg_ABOVE)
    # Made afresh, so a header removed or moved up loses its link.
    file(REMOVE_RECURSE "${root}")
    file(MAKE_DIRECTORY "${root}/${folder}")
    file(GLOB headers CONFIGURE_DEPENDS RELATIVE "${source}" "${source}/*.h")
    list(REMOVE_ITEM headers ${arg_ABOVE})
    foreach(header IN LISTS headers)
      file(CREATE_LINK "${source}/${header}" "${root}/${folder}/${header}" SYMBOLIC)
    endforeach()
    target_include_directories(${target} ${scope} "${root}" "${root}/${folder}")
  else()
    file(MAKE_DIRECTORY "${root}")
    file(CREATE_LINK "${source}" "${root}/${folder}" SYMBOLIC)
    target_include_directories(${target} ${scope} "${root}" "${source}")
  endif()
endfunction()
