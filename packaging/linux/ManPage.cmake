# The vorlane(1) man page, made from the tool's own help at build time so the
# two cannot drift: the command list of `vorlane --help`, then each command's
# `vorlane COMMAND --help` as it prints it.
#   cmake -DVORLANE=build/tools/vorlane -DVERSION=1.0.0 -DOUT=vorlane.1 -P ManPage.cmake
function(help_of out)
    execute_process(COMMAND "${VORLANE}" ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "vorlane ${ARGN} failed (${rc}): ${err}")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Text as roff shows it verbatim: backslashes escaped, hyphens as minus signs
# (so options copy as typed), no line read as a request.
function(roff out text)
    string(REPLACE "\\" "\\e" text "${text}")
    string(REPLACE "-" "\\-" text "${text}")
    string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
    string(STRIP "${text}" text)
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

help_of(overview --help)
string(REGEX MATCHALL "\n vorlane [a-z]+" commands "${overview}")
list(TRANSFORM commands REPLACE "\n vorlane " "")
if(NOT commands)
    message(FATAL_ERROR "no commands in vorlane --help:\n${overview}")
endif()
roff(overview_roff "${overview}")

set(page ".TH VORLANE 1 \"\" \"vorlane ${VERSION}\" \"User Commands\"
.SH NAME
vorlane \\- the Vorlane mastering assistant on audio files
.SH SYNOPSIS
.B vorlane
.I COMMAND
[\\fIoptions\\fR]
.SH DESCRIPTION
.B vorlane
runs the Vorlane plug-in's processor offline: it masters files as the plug-in's
LISTEN does, renders them with settings, states or presets, measures them as
EBU R128 defines, and draws the plug-in's face.
.PP
.nf
${overview_roff}
.fi
.SH COMMANDS
")
foreach(command IN LISTS commands)
    help_of(text ${command} --help)
    roff(text "${text}")
    string(APPEND page ".SS ${command}\n.nf\n${text}\n.fi\n")
endforeach()
string(APPEND page ".SH FILES
.TP
.I ~/Documents/Wendmoor/Vorlane/Presets
the plug-in's preset files (*.vorlane), which \\fB\\-\\-preset\\fR reads
.SH SEE ALSO
The user manual, /usr/share/doc/vorlane/manual.html
")
file(WRITE "${OUT}" "${page}")
