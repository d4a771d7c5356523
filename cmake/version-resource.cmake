# velmo_version_resource(<target> FILE_NAME <name> DESCRIPTION <text>
#                        [TYPE DLL|APP]): gives a Windows DLL (the default) or
# executable (APP) the standard version resource: file and product version
# (the numbers X.Y.Z.0 of project(Velmo VERSION ...), the texts the build's
# VELMO_VERSION, a pre-release flagged VS_FF_PRERELEASE), description, original file name, and the
# LICENSE's copyright line (VELMO_COPYRIGHT, read by the top-level
# CMakeLists.txt). With DESCRIPTION_HEADER <file> in place of DESCRIPTION, the
# description is the one that file, written by the build, defines as
# VELMO_RC_DESCRIPTION. Does nothing on other platforms.
function(velmo_version_resource target)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(ARG "" "FILE_NAME;DESCRIPTION;DESCRIPTION_HEADER;TYPE" "" ${ARGN})
  if(NOT ARG_TYPE)
    set(ARG_TYPE DLL)
  endif()
  if(NOT ARG_TYPE MATCHES "^(DLL|APP)$")
    message(FATAL_ERROR "velmo_version_resource(${target}): TYPE is DLL or APP, not ${ARG_TYPE}")
  endif()
  set(VELMO_RC_FILE_TYPE "VFT_${ARG_TYPE}")
  if(VELMO_VERSION_PRERELEASE)
    set(VELMO_RC_FILE_FLAGS VS_FF_PRERELEASE)
  else()
    set(VELMO_RC_FILE_FLAGS 0)
  endif()
  set(VELMO_RC_FILE_NAME "${ARG_FILE_NAME}")
  if(ARG_DESCRIPTION_HEADER)
    set(VELMO_RC_DESCRIPTION_LINE "#include \"${ARG_DESCRIPTION_HEADER}\"")
  else()
    set(VELMO_RC_DESCRIPTION_LINE "#define VELMO_RC_DESCRIPTION \"${ARG_DESCRIPTION}\"")
  endif()
  # A resource string doubles its quotes.
  string(REPLACE "\"" "\"\"" VELMO_RC_COPYRIGHT "${VELMO_COPYRIGHT}")
  get_filename_component(VELMO_RC_INTERNAL_NAME "${ARG_FILE_NAME}" NAME_WE)
  set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc")
  configure_file("${VELMO_VERSION_RESOURCE_TEMPLATE}" "${rc}" @ONLY)
  target_sources(${target} PRIVATE "${rc}")
  if(ARG_DESCRIPTION_HEADER)
    set_source_files_properties("${rc}" PROPERTIES OBJECT_DEPENDS "${ARG_DESCRIPTION_HEADER}")
  endif()
endfunction()
set(VELMO_VERSION_RESOURCE_TEMPLATE "${CMAKE_CURRENT_LIST_DIR}/version-resource.rc.in")
if(WIN32)
  enable_language(RC)
endif()
