# Formats the manual page PAGE as plain text (no bold, underline or escape
# sequences) into TEXT, with CRLF line ends.
#   cmake -DGROFF=<groff> -DPAGE=<page> -DTEXT=<file> -P manual_text.cmake
execute_process(
  COMMAND ${GROFF} -man -rHY=0 -Tascii -P-c -P-b -P-u ${PAGE}
  OUTPUT_VARIABLE text
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR text STREQUAL "")
  message(FATAL_ERROR "groff could not format ${PAGE}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${TEXT} "${text}")
