# cmake -DNM=<nm> -DSHIPPED=<file|...> -DLAYER=<file|...> -DSEAM=<file>
#       -DMAPS=<link map|...> -DLAYER_MAP=<link map> -P check-no-seam.cmake
# The shipped libraries carry no test seam. Every SHIPPED file (the module
# libraries, the shipped build of the file layer) names none of the file
# layer's seam in its symbols; every LAYER file (those that hold the file layer)
# shows the layer's own symbols, so that a file without symbols cannot pass;
# and SEAM (the layer's test-only build) shows every seam name, so that the
# names looked for are the ones the seam has. The linker's maps of the module
# libraries (MAPS) name neither the seam build of the layer nor a seam name,
# and LAYER_MAP (the file module's library) names the shipped build: this
# holds for stripped libraries too.
set(seam_names file_seam FileStep failFileStep failNextFileStep takeFileSteps armedFaults takenSteps)
set(layer_name "velmo::platform::FileReplacement::commit")

function(symbols_of file out)
  execute_process(COMMAND "${NM}" -C "${file}" RESULT_VARIABLE status OUTPUT_VARIABLE listing ERROR_VARIABLE err)
  if(NOT status EQUAL 0 AND NOT err MATCHES "no symbols")
    message(FATAL_ERROR "${file}: nm failed: ${err}")
  endif()
  set(${out} "${listing}" PARENT_SCOPE)
endfunction()

string(REPLACE "|" ";" SHIPPED "${SHIPPED}")
string(REPLACE "|" ";" LAYER "${LAYER}")
set(failures "")

symbols_of("${SEAM}" listing)
foreach(name IN LISTS seam_names)
  string(FIND "${listing}" "${name}" at)
  if(at EQUAL -1)
    string(APPEND failures "  ${SEAM}: the test-only build shows no ${name}: the check looks for the wrong names\n")
  endif()
endforeach()

foreach(file IN LISTS LAYER)
  symbols_of("${file}" listing)
  string(FIND "${listing}" "${layer_name}" at)
  if(at EQUAL -1)
    string(APPEND failures "  ${file}: no ${layer_name} among its symbols: nothing to check\n")
  endif()
endforeach()

foreach(file IN LISTS SHIPPED)
  symbols_of("${file}" listing)
  foreach(name IN LISTS seam_names)
    string(FIND "${listing}" "${name}" at)
    if(NOT at EQUAL -1)
      string(APPEND failures "  ${file}: holds ${name}\n")
    endif()
  endforeach()
  message(STATUS "${file}: no seam")
endforeach()

string(REPLACE "|" ";" MAPS "${MAPS}")
foreach(map IN LISTS MAPS)
  if(NOT EXISTS "${map}")
    string(APPEND failures "  ${map}: no link map\n")
    continue()
  endif()
  file(READ "${map}" listing)
  foreach(name IN LISTS seam_names ITEMS velmo-file-access-seam)
    string(FIND "${listing}" "${name}" at)
    if(NOT at EQUAL -1)
      string(APPEND failures "  ${map}: holds ${name}\n")
    endif()
  endforeach()
endforeach()
file(READ "${LAYER_MAP}" listing)
string(FIND "${listing}" "libvelmo-file-access-shipped.a" at)
if(at EQUAL -1)
  string(APPEND failures "  ${LAYER_MAP}: the shipped build of the file layer is not linked: nothing to check\n")
endif()

if(failures)
  message(FATAL_ERROR "the shipped libraries and the seam:\n${failures}")
endif()
