# velmo_version_resource(<target> FILE_NAME <name> DESCRIPTION <text>): gives a
# Windows DLL or executable the standard version resource (file and product
# version from project(Velmo VERSION ...), description, original file name).
# Does nothing on other platforms.
function(velmo_version_resource target)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(ARG "" "FILE_NAME;DESCRIPTION" "" ${ARGN})
  set(VELMO_RC_FILE_NAME "${ARG_FILE_NAME}")
  set(VELMO_RC_DESCRIPTION "${ARG_DESCRIPTION}")
  get_filename_component(VELMO_RC_INTERNAL_NAME "${ARG_FILE_NAME}" NAME_WE)
  set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc")
  configure_file("${VELMO_VERSION_RESOURCE_TEMPLATE}" "${rc}" @ONLY)
  target_sources(${target} PRIVATE "${rc}")
endfunction()
set(VELMO_VERSION_RESOURCE_TEMPLATE "${CMAKE_CURRENT_LIST_DIR}/version-resource.rc.in")
if(WIN32)
  enable_language(RC)
endif()
