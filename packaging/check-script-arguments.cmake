# cmake -DSCRIPTS=<folder> -P check-script-arguments.cmake
# The scripts that do work refuse an argument they do not know before doing
# any: exit status 2, nothing on stdout, the argument named on stderr (and
# scripts/build's usage with it).
set(failures "")
foreach(case IN ITEMS "build|usage: scripts/build" "release|scripts/release --help" "test|known: ")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 also)
  # A script that ignored the argument would start building: the timeout ends it.
  execute_process(COMMAND "${SCRIPTS}/${name}" --no-such-option
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
  string(FIND "${err}" "--no-such-option" named)
  string(FIND "${err}" "${also}" explained)
  if(NOT status EQUAL 2 OR NOT out STREQUAL "" OR named LESS 0 OR explained LESS 0)
    string(APPEND failures "  ${name} --no-such-option: exit ${status}, stdout '${out}', stderr '${err}'\n")
  else()
    message(STATUS "ok: ${name} --no-such-option: ${err}")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "scripts that do not refuse an unknown argument:\n${failures}")
endif()
