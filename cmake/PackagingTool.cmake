# vorlane_packaging_tool(VAR PROGRAM TARGET): finds PROGRAM (one scripts/package
# installs) into VAR; where it is missing, TARGET is made as a target that fails
# saying so, and the caller makes the real one only when VAR is set.
function(vorlane_packaging_tool var program target)
    find_program(${var} ${program})
    if(NOT ${var})
        add_custom_target(${target}
            COMMAND ${CMAKE_COMMAND} -E echo "${target} needs ${program}: run scripts/package"
            COMMAND ${CMAKE_COMMAND} -E false)
    endif()
endfunction()
