# The layering check's own test: run on a small tree holding one fault of each
# kind, it must fail and name every fault by file and line, exactly as
# tests/data/layering.expected lists them.
#   cmake -DSCRIPT=<scripts/check-layers> -DTREE=<tests/data/layering>
#         -DEXPECTED=<tests/data/layering.expected> -P CheckLayersTest.cmake
execute_process(COMMAND sh ${SCRIPT} ${TREE}
                OUTPUT_VARIABLE output RESULT_VARIABLE status)
file(READ ${EXPECTED} expected)
if(status EQUAL 0)
    message(FATAL_ERROR "check-layers passed a tree with planted faults:\n${output}")
endif()
if(NOT output STREQUAL expected)
    message(FATAL_ERROR "check-layers reported\n${output}\nbut should report\n${expected}")
endif()
