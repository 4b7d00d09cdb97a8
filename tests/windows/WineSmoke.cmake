cmake_minimum_required(VERSION 3.22)
# The Windows module and tool under wine64, compared with the Linux build (ctest: win.smoke).
#   cmake -DHOST=vorlane_win_host.exe -DMODULE=.../Vorlane.vst3 -DVORLANE=build/tools/vorlane
#         -DVORLANE_WIN=build-win/tools/vorlane.exe -DWORK=dir -P WineSmoke.cmake
include(${CMAKE_CURRENT_LIST_DIR}/Wine.cmake)
require_files("run scripts/build-windows" "${HOST}" "${MODULE}" "${VORLANE}" "${VORLANE_WIN}")
file(MAKE_DIRECTORY "${WORK}")
use_wine_prefix("${WORK}/wineprefix")

function(run what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    message("${out}")
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${what} failed (${rc}):\n${err}")
    endif()
    set(output "${out}" PARENT_SCOPE)
endfunction()

# The test signal comes from the Windows host; the Linux tool renders it with the
# settings of each of the host's comparisons (kComparedRenders: keep in step).
set(renders
    "EqBus|out=-6 eq_on=on eq_ls_g=3 bc_on=on bc_thr=-24"
    "Resonance|out=-6 rs_on=on rs_depth=10")
run("writing the signal" "${WINE}" "${HOST}" --write-signal "${WORK}/signal.wav")
file(MAKE_DIRECTORY "${WORK}/linux")
foreach(render IN LISTS renders)
    string(REPLACE "|" ";" render "${render}")
    list(GET render 0 name)
    list(GET render 1 settings)
    string(REPLACE " " ";--set;" settings "--set;${settings}")
    run("the Linux render ${name}" "${VORLANE}" render "${WORK}/signal.wav" "${WORK}/linux/${name}.wav"
        ${settings} --float)
endforeach()
# Both tools deliver the signal resampled to 44.1 kHz in 16 bits (libsoxr); the
# host compares them. Windows programs see Linux paths as drive Z:.
set(delivery --rate 44100 --bits 16)
run("the Linux tool's delivery" "${VORLANE}" render "${WORK}/signal.wav" "${WORK}/linux/Delivered.wav" ${delivery})
file(MAKE_DIRECTORY "${WORK}/windows")
run("the Windows tool's delivery" "${WINE}" "${VORLANE_WIN}" render "Z:${WORK}/signal.wav"
    "Z:${WORK}/windows/Delivered.wav" ${delivery})
# Both tools master the same 24-bit FLAC (the demo track, rendered by the Linux
# tool) into a 24-bit FLAC; the host decodes and compares them. The Linux run also
# saves the session after LISTEN that the Windows module restores.
run("the demo track" "${VORLANE}" demo --out "${WORK}/demo")
run("the FLAC input" "${VORLANE}" render "${WORK}/demo/demo-input.wav" "${WORK}/demo.flac")
run("the Linux tool's FLAC master" "${VORLANE}" master "${WORK}/demo.flac" "${WORK}/linux/Mastered.flac" --bits 24
    --state-out "${WORK}/session.state")
run("the Windows tool's FLAC master" "${WINE}" "${VORLANE_WIN}" master "Z:${WORK}/demo.flac"
    "Z:${WORK}/windows/Mastered.flac" --bits 24)
# Each tool meters its own FLAC: the same figures, to the last digit.
run("the Linux tool's meter" "${VORLANE}" meter "${WORK}/linux/Mastered.flac" --json)
set(linux_figures "${output}")
run("the Windows tool's meter" "${WINE}" "${VORLANE_WIN}" meter "Z:${WORK}/windows/Mastered.flac" --json)
set(windows_figures "${output}")
foreach(side IN ITEMS linux windows)
    string(REGEX REPLACE "\"file\": [^\n]*|\r" "" ${side}_figures "${${side}_figures}")
endforeach()
if(NOT linux_figures STREQUAL windows_figures)
    message(FATAL_ERROR "the tools meter their FLAC masters differently:\n${linux_figures}\n${windows_figures}")
endif()
run("the Windows host" "${XVFB_RUN}" -a "${WINE}" "${HOST}" "${MODULE}"
    --signal "${WORK}/signal.wav" --references "${WORK}/linux" --session "${WORK}/session.state"
    --delivered "${WORK}/windows/Delivered.wav" --mastered "${WORK}/windows/Mastered.flac")
if(output MATCHES "SKIPPED" OR NOT output MATCHES "PASSED")
    message(FATAL_ERROR "the Windows host skipped or did not pass every test")
endif()
