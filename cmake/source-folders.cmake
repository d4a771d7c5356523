# Include roots per target. Every header is spelled from the top of the tree
# ("boundary/utf8.h", "tests/support/raw-interface.h"), but no target sees the
# whole tree: each sees its own folder and what the targets it links publish,
# so an include across the layering fails to compile instead of passing
# unnoticed.
#
# velmo_source_folder(<target> <folder> [HEADERS <name>...])
#   Publishes <folder> (relative to the top of the tree) to <target> and to
#   everything that links it. Without HEADERS the whole folder is published:
#   the build makes include-roots/<folder>/ in the build tree holding one
#   symbolic link, <folder>, to the source folder. With HEADERS only the named
#   files (or subfolders) of <folder> are published, through a root of the
#   target's own, include-roots/targets/<target>/, that links just those; for the
#   targets that share a folder with others (framework/, platform/) or own one
#   header of a folder (tests' helpers used by the benchmarks and fuzz targets).
#   The root is PUBLIC (INTERFACE for an interface library).
#
# velmo_own_folder(<target>)
#   velmo_source_folder(<target> <the folder of the calling CMakeLists.txt>).
#
# The build host is always Linux (also for the Windows flavour, cross-compiled),
# so the roots are symbolic links.
function(velmo_source_folder target folder)
  cmake_parse_arguments(ARG "" "" "HEADERS" ${ARGN})
  set(source "${CMAKE_SOURCE_DIR}/${folder}")
  if(NOT IS_DIRECTORY "${source}")
    message(FATAL_ERROR "velmo_source_folder(${target}): no folder ${source}")
  endif()
  if(ARG_HEADERS)
    set(root "${CMAKE_BINARY_DIR}/include-roots/targets/${target}")
    file(MAKE_DIRECTORY "${root}/${folder}")
    foreach(name IN LISTS ARG_HEADERS)
      if(NOT EXISTS "${source}/${name}")
        message(FATAL_ERROR "velmo_source_folder(${target}): no ${folder}/${name}")
      endif()
      file(CREATE_LINK "${source}/${name}" "${root}/${folder}/${name}" SYMBOLIC)
    endforeach()
  else()
    string(REPLACE "/" "." root_name "${folder}")
    set(root "${CMAKE_BINARY_DIR}/include-roots/${root_name}")
    get_filename_component(parent "${root}/${folder}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    file(CREATE_LINK "${source}" "${root}/${folder}" SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE "${root}")
  else()
    target_include_directories(${target} PUBLIC "${root}")
  endif()
endfunction()

function(velmo_own_folder target)
  file(RELATIVE_PATH folder "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  velmo_source_folder(${target} "${folder}")
endfunction()
