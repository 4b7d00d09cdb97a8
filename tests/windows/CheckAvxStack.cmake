cmake_minimum_required(VERSION 3.22)
# The AVX2 builds of the hot loops spill 32-byte registers to the stack, which a
# Win64 stack aligns to 16 bytes only (GCC bug 54412): every such move must be an
# unaligned one, or it faults on half the calls (ctest: win.avx_stack).
#   cmake -DOBJDUMP=x86_64-w64-mingw32-objdump -DFILES="module;tool.exe" -P CheckAvxStack.cmake
foreach(file IN LISTS FILES)
    execute_process(COMMAND "${OBJDUMP}" -d --no-show-raw-insn "${file}"
                    COMMAND grep -E "vmov(ap[sd]|dqa)[[:space:]]+(%ymm[0-9]+,[^(]*\\(%r[sb]p\\)|[^,]*\\(%r[sb]p\\),[[:space:]]*%ymm)"
                    RESULTS_VARIABLE rcs OUTPUT_VARIABLE hits)
    list(GET rcs 0 dumped)
    if(NOT dumped EQUAL 0)
        message(FATAL_ERROR "${OBJDUMP} -d ${file} failed")
    endif()
    if(hits)
        message(FATAL_ERROR "aligned 32-byte stack moves in ${file}:\n${hits}")
    endif()
    message("no aligned 32-byte stack moves in ${file}")
endforeach()
