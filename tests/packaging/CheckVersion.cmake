# The project's version, read back from what a user or a host sees: the tool's
# --version, the report a master writes and the LV2 bundle's description (the
# VST3 module's: host.vst3; the face's: PanelTest; the packages': their tests).
#   cmake -DVERSION=1.0.0 -DVORLANE=build/tools/vorlane -DREPORT=report.json
#         -DLV2=Vorlane.lv2 -P CheckVersion.cmake
execute_process(COMMAND "${VORLANE}" --version RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "vorlane ${VERSION}\n")
    message(FATAL_ERROR "vorlane --version printed '${out}${err}' (exit ${rc}), not 'vorlane ${VERSION}'")
endif()

file(READ "${REPORT}" report)
string(JSON written ERROR_VARIABLE err GET "${report}" vorlaneVersion)
if(NOT written STREQUAL VERSION)
    message(FATAL_ERROR "${REPORT} names version '${written}' (${err}), not ${VERSION}")
endif()

# LV2 hosts compare lv2:minorVersion and lv2:microVersion; doap:revision is shown.
string(REPLACE "." ";" parts "${VERSION}")
list(GET parts 1 minor)
list(GET parts 2 micro)
file(READ "${LV2}/dsp.ttl" ttl)
foreach(expected IN ITEMS "lv2:minorVersion ${minor} ;" "lv2:microVersion ${micro} ;" "doap:revision \"${VERSION}\" ;")
    string(FIND "${ttl}" "${expected}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${LV2}/dsp.ttl lacks '${expected}'")
    endif()
endforeach()
