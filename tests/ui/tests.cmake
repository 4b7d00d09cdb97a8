# Tests of the editor library: the embedded artwork and its loader, the screen.
target_sources(vorlane_tests PRIVATE
    ui/ImagesTest.cpp
    ui/ArtworkTest.cpp
    ui/FontsTest.cpp
    ui/ScreenAnalyserTest.cpp
    ui/ScreenFrameTest.cpp
    ui/ScreenImageTest.cpp
    ui/ScreenInteractionTest.cpp
    ui/ScreenLibraryTest.cpp
    ui/ScreenTextsTest.cpp
    ui/ScreenTestSupport.cpp)
target_link_libraries(vorlane_tests PRIVATE vorlane_ui)
target_compile_definitions(vorlane_tests PRIVATE
    VORLANE_SCREEN_REFERENCES="${CMAKE_CURRENT_SOURCE_DIR}/ui/references")
