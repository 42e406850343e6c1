# Formats the manual page MANUAL with MANDOC and writes it to OUTPUT as plain text: backspace
# overstrikes taken out, lines ended with CR LF.
execute_process(COMMAND ${MANDOC} -T ascii -O width=78 ${MANUAL} OUTPUT_VARIABLE text
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "formatting the manual failed: ${failed}")
endif()
string(ASCII 8 backspace)
string(REGEX REPLACE ".${backspace}" "" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}" "${text}")
