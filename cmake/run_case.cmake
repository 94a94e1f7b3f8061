# Runs the built converter (or another program of the build, with ARGS) on
# one input in an empty folder, standard input redirected from the file, and
# compares what it left with the expected bytes.
#
#   cmake -DOBRANTIS=<binary> [-DARGS=<arguments>] [-DEMULATOR=<program>] -DINPUT=<file>
#         -DWORK=<folder> -DEXPECTED_OUT=<file> [-DEXPECTED_TMP=<file>]
#         [-DEXPECTED_STDOUT=<file>] [-DCONSOLE_CRLF=ON] -P run_case.cmake
#
# The work file and the model script must match byte for byte on every
# system. Console lines end in CR LF on Windows (CONSOLE_CRLF): the expected
# standard output gets a CR before each LF there and must match otherwise.

foreach(required OBRANTIS INPUT WORK EXPECTED_OUT)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "run_case.cmake needs -D${required}=...")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(
  COMMAND ${EMULATOR} "${OBRANTIS}" ${ARGS}
  WORKING_DIRECTORY "${WORK}"
  INPUT_FILE "${INPUT}"
  OUTPUT_FILE "${WORK}.stdout"
  ERROR_VARIABLE stderr
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "exit status ${status}, expected 0; standard error:\n${stderr}")
endif()

# Compares the bytes of file `actual` with `expected_hex`; shows both in
# hexadecimal when they differ.
function(expect_bytes actual expected_hex what)
  if(NOT EXISTS "${actual}")
    message(FATAL_ERROR "${what}: no file ${actual}")
  endif()
  file(READ "${actual}" actual_hex HEX)
  if(NOT actual_hex STREQUAL expected_hex)
    message(FATAL_ERROR "${what} differs\nactual:   ${actual_hex}\nexpected: ${expected_hex}")
  endif()
endfunction()

file(READ "${EXPECTED_OUT}" hex HEX)
expect_bytes("${WORK}/obrantis.out" "${hex}" "model script")
if(DEFINED EXPECTED_TMP)
  file(READ "${EXPECTED_TMP}" hex HEX)
  expect_bytes("${WORK}/obrantis.tmp" "${hex}" "work file")
endif()
if(DEFINED EXPECTED_STDOUT)
  file(READ "${EXPECTED_STDOUT}" hex HEX)
  if(CONSOLE_CRLF)
    # A CR before every LF: split the digits into bytes, so that 0a only
    # matches a whole byte.
    string(REGEX REPLACE "(..)" "\\1 " hex "${hex}")
    string(REPLACE "0a " "0d0a " hex "${hex}")
    string(REPLACE " " "" hex "${hex}")
  endif()
  expect_bytes("${WORK}.stdout" "${hex}" "standard output")
endif()
