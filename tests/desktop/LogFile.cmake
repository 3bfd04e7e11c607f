# Runs a short headless game three ways and checks where the log lines go:
# by default every line goes to zarketa.log (owner-only, replacing the last
# run's) and stderr gets none of the info lines; --verbose prints them too;
# --quiet prints nothing.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(log ${WORK}/zarketa.log)
# A big, world-readable log from an earlier run: it must be replaced.
string(REPEAT "old line\n" 20000 old)
file(WRITE ${log} "${old}")
file(CHMOD ${log} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

set(info_line "creating user profile instance")
function(run mode)
  execute_process(COMMAND ${ZARKETA} --headless --seconds 2 --seed 7 --data-dir ${WORK} ${ARGN}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "zarketa ${mode} exited with ${rc}:\n${err}")
  endif()
  set(err "${err}" PARENT_SCOPE)
endfunction()

run(default)
file(READ ${log} text)
if(text MATCHES "old line")
  message(FATAL_ERROR "zarketa.log still holds the last run's lines")
endif()
if(NOT text MATCHES " info    ${info_line}\n" OR NOT text MATCHES " debug   ")
  message(FATAL_ERROR "zarketa.log lacks the info and debug lines:\n${text}")
endif()
execute_process(COMMAND stat -c %a ${log} OUTPUT_VARIABLE mode OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT mode STREQUAL "600")
  message(FATAL_ERROR "zarketa.log has mode ${mode}, not 600")
endif()
if(err MATCHES "${info_line}")
  message(FATAL_ERROR "info lines reached stderr without --verbose:\n${err}")
endif()

run(verbose --verbose)
if(NOT err MATCHES "${info_line}")
  message(FATAL_ERROR "--verbose did not print the info lines:\n${err}")
endif()

run(quiet --quiet)
if(NOT err STREQUAL "")
  message(FATAL_ERROR "--quiet printed on stderr:\n${err}")
endif()
