# Runs ringcheck on the fixture tree; it must exit 1 and print exactly the expected findings.
execute_process(COMMAND ${RINGCHECK} ${FIXTURE} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
file(READ ${EXPECTED} expected)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "ringcheck exited with ${rc}, not 1, on the fixture:\n${out}")
endif()
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "ringcheck printed:\n${out}\nbut the fixture expects:\n${expected}")
endif()
