# JUCE is not the project's code: its headers come in as system headers, so the
# warning flags judge only our own sources. The juce:: targets bring the same
# folder as an ordinary include path; a folder also marked SYSTEM here is passed
# as a system one (targets made in this folder and below).
include_directories(SYSTEM ${JUCE_MODULES_DIR})

# JUCE's module sources, compiled into our targets, include their own headers by
# relative path, which makes them ordinary headers there: those sources build
# without warnings. Source properties hold per folder, hence a call in each
# folder that makes a target linking a JUCE module.
file(GLOB VORLANE_JUCE_SOURCES ${JUCE_MODULES_DIR}/*/*.cpp ${JUCE_MODULES_DIR}/juce_audio_plugin_client/*/*.cpp)
function(vorlane_quiet_juce_sources)
    set_source_files_properties(${VORLANE_JUCE_SOURCES} PROPERTIES COMPILE_OPTIONS -w)
endfunction()
