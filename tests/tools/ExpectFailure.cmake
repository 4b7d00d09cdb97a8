# Runs EXE with ARGS and passes only if it exits non-zero, prints EXPECT and
# leaves no file NOT_WRITTEN behind.
execute_process(COMMAND ${EXE} ${ARGS} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(code EQUAL 0)
    message(FATAL_ERROR "expected a non-zero exit, got 0\n${out}${err}")
endif()
string(FIND "${out}${err}" "${EXPECT}" found)
if(found EQUAL -1)
    message(FATAL_ERROR "expected the message '${EXPECT}', got:\n${out}${err}")
endif()
if(NOT_WRITTEN AND EXISTS "${NOT_WRITTEN}")
    message(FATAL_ERROR "a failed command wrote ${NOT_WRITTEN}")
endif()
