# Strict warnings for the project's own targets.
function(velmo_strict target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()
