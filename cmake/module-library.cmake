include(${CMAKE_CURRENT_LIST_DIR}/version-resource.cmake)

# velmo_module_library(NAME <target> OUTPUT <file name without .sem>
#                      [DESCRIPTION <text> | DESCRIPTION_HEADER <file>] SOURCES ... LINKS ...)
# Builds a module library the host loads: a shared library named <OUTPUT>.sem
# that exports only MP_GetFactory, and copies it into dist/<flavour>/. On Windows
# the DLL carries a version resource with DESCRIPTION (default "<OUTPUT> module
# library"), or the one DESCRIPTION_HEADER, a file the build writes, defines.
function(velmo_module_library)
  cmake_parse_arguments(ARG "NO_DIST" "NAME;OUTPUT;DESCRIPTION;DESCRIPTION_HEADER" "SOURCES;LINKS" ${ARGN})
  add_library(${ARG_NAME} SHARED ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/framework/entry-point.cpp)
  velmo_strict(${ARG_NAME})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LINKS})
  set_target_properties(${ARG_NAME} PROPERTIES
    PREFIX ""
    OUTPUT_NAME "${ARG_OUTPUT}"
    SUFFIX ".sem")
  if(ARG_DESCRIPTION_HEADER)
    velmo_version_resource(${ARG_NAME} FILE_NAME "${ARG_OUTPUT}.sem" DESCRIPTION_HEADER "${ARG_DESCRIPTION_HEADER}")
  else()
    if(NOT ARG_DESCRIPTION)
      set(ARG_DESCRIPTION "${ARG_OUTPUT} module library")
    endif()
    velmo_version_resource(${ARG_NAME} FILE_NAME "${ARG_OUTPUT}.sem" DESCRIPTION "${ARG_DESCRIPTION}")
  endif()
  # The linker's map of what went into the library, beside its build files:
  # the test shipped-libraries-have-no-seam reads it (the Release DLLs keep no
  # symbols to look at).
  set(link_map "${CMAKE_CURRENT_BINARY_DIR}/${ARG_OUTPUT}.link-map")
  target_link_options(${ARG_NAME} PRIVATE "-Wl,-Map=${link_map}")
  set_target_properties(${ARG_NAME} PROPERTIES VELMO_LINK_MAP "${link_map}")
  if(WIN32)
    # Static C and C++ runtimes: the DLL imports only Windows system DLLs.
    # Release DLLs are stripped of symbols (about a third of the size).
    target_link_options(${ARG_NAME} PRIVATE -static -static-libgcc -static-libstdc++
      "${CMAKE_SOURCE_DIR}/cmake/module-library.def" $<$<CONFIG:Release>:-s>)
  else()
    target_link_options(${ARG_NAME} PRIVATE
      "-Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/module-library.map" -Wl,--no-undefined)
    # The libraries they need of ours (libvelmo-uitimer.so) lie beside them, in
    # bin/ and dist/ alike: RUNPATH $ORIGIN and nothing else, no build folder.
    set_target_properties(${ARG_NAME} PROPERTIES BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "\$ORIGIN")
  endif()
  if(NOT ARG_NO_DIST)
    add_custom_command(TARGET ${ARG_NAME} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory "${VELMO_DIST_DIR}"
      COMMAND ${CMAKE_COMMAND} -E copy_if_different "$<TARGET_FILE:${ARG_NAME}>" "${VELMO_DIST_DIR}/"
      VERBATIM)
  endif()
endfunction()
