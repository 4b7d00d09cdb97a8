# Tests of the plug-in layer: the processor, its chain, LISTEN and the session.
target_sources(vorlane_tests PRIVATE
    plugin/VorlaneProcessorTest.cpp
    plugin/ChainNullTest.cpp
    plugin/ListenTest.cpp
    plugin/ListenStressTest.cpp
    plugin/StartUpTest.cpp
    plugin/SessionStateTest.cpp
    plugin/SnapshotsTest.cpp
    plugin/ListeningAidsTest.cpp
    plugin/PresetsTest.cpp
    plugin/ExtremeSettingsTest.cpp)
