# Fills readme.txt.in with the version and the help window's key list; the lines end with CR LF
# because the readme is read on Windows.
# Arguments: -DTEMPLATE= -DOUTPUT= -DVERSION= -DHELP_TOOL=
execute_process(COMMAND ${HELP_TOOL} OUTPUT_VARIABLE keys RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR keys STREQUAL "")
  message(FATAL_ERROR "${HELP_TOOL} did not print the key list")
endif()
file(READ ${TEMPLATE} text)
string(REPLACE "\r\n" "\n" keys "${keys}")
string(REPLACE "@MV_KEYS@\n" "${keys}" text "${text}")
string(REPLACE "@MV_VERSION@" "${VERSION}" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
