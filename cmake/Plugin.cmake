# The plug-in: VST3 and LV2 modules and a standalone app around the engine; the
# Windows build makes the VST3 module only.
if(WIN32)
    set(vorlane_formats VST3)
else()
    set(vorlane_formats VST3 LV2 Standalone)
endif()
set(VORLANE_PRODUCT "Vorlane")
set(VORLANE_COMPANY "Wendmoor")
set(VORLANE_LV2_URI "https://wendmoor.com/plugins/vorlane")
juce_add_plugin(Vorlane
    PRODUCT_NAME "${VORLANE_PRODUCT}"
    COMPANY_NAME "${VORLANE_COMPANY}"
    PLUGIN_MANUFACTURER_CODE Wdmr
    PLUGIN_CODE Vrln
    VERSION ${PROJECT_VERSION}
    DESCRIPTION "Vorlane"
    BUNDLE_ID com.wendmoor.vorlane
    FORMATS ${vorlane_formats}
    VST3_CATEGORIES Fx Mastering Dynamics EQ
    LV2URI "${VORLANE_LV2_URI}"
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE)

target_sources(Vorlane PRIVATE ui/PluginEntry.cpp)
# Debian's JUCE checks its settings (and falls back to the bare product name, a
# relative URI) before it includes the generated LV2 defines: the URI comes in
# as a definition of its own.
target_compile_definitions(Vorlane PUBLIC JUCE_VST3_CAN_REPLACE_VST2=0 "JucePlugin_LV2URI=\"${VORLANE_LV2_URI}\"")
target_link_libraries(Vorlane PUBLIC vorlane_ui)

# The Linux Standalone plays through ALSA or a JACK server (PipeWire's JACK too),
# as client "Vorlane". JUCE opens libjack when it looks for JACK devices, so
# nothing links it; only its header (libjack-jackd2-dev) is needed where JUCE's
# device code is compiled, in the engine.
if(UNIX AND NOT APPLE)
    find_path(VORLANE_JACK_INCLUDE_DIR jack/jack.h REQUIRED)
    target_compile_definitions(vorlane_engine PUBLIC JUCE_JACK=1 "JUCE_JACK_CLIENT_NAME=\"${VORLANE_PRODUCT}\"")
endif()

# Windows: the module carries a version resource (company, description, product,
# version), as Windows Explorer and hosts show it.
if(WIN32)
    enable_language(RC)
    configure_file(cmake/windows/Version.rc.in Version.rc @ONLY)
    target_sources(Vorlane_VST3 PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/Version.rc)
endif()
