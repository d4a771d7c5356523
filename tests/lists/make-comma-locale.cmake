# cmake -DLOCALE_DIR=<dir> -P make-comma-locale.cmake
# Generates de_DE.UTF-8 under LOCALE_DIR (for $LOCPATH) from the system's
# locale sources. Never fails: without localedef or the sources the tests that
# want a comma locale say so and skip.
find_program(LOCALEDEF localedef)
if(NOT LOCALEDEF)
  message(STATUS "localedef not found: no comma locale for the tests")
  return()
endif()
if(EXISTS "${LOCALE_DIR}/de_DE.UTF-8/LC_NUMERIC")
  return()
endif()
file(MAKE_DIRECTORY "${LOCALE_DIR}")
execute_process(COMMAND ${LOCALEDEF} -i de_DE -f UTF-8 "${LOCALE_DIR}/de_DE.UTF-8"
  RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
message(STATUS "localedef de_DE.UTF-8: ${result}")
