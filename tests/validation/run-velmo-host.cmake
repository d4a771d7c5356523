# cmake -DCOMMAND=<velmo-host and its arguments, |-separated> -DEXIT=<code>
#       -DMATCH=<regular expression> [-DINPUT=<file for standard input>]
#       [-DFEED=<a program whose output is piped in, |-separated>] -P run-velmo-host.cmake
# Runs velmo-host and checks its exit code and that its output (standard output
# and error together) matches MATCH.
string(REPLACE "|" ";" COMMAND "${COMMAND}")
if(FEED)
  string(REPLACE "|" ";" FEED "${FEED}")
  execute_process(COMMAND ${FEED} COMMAND ${COMMAND} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
elseif(INPUT)
  execute_process(COMMAND ${COMMAND} INPUT_FILE "${INPUT}" RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
else()
  execute_process(COMMAND ${COMMAND} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
endif()
set(all "${out}${err}")
if(NOT code STREQUAL EXIT)
  message(FATAL_ERROR "exit ${code}, expected ${EXIT}; output:\n${all}")
endif()
if(NOT all MATCHES "${MATCH}")
  message(FATAL_ERROR "output does not match '${MATCH}':\n${all}")
endif()
message(STATUS "exit ${code} as expected; output:\n${all}")
