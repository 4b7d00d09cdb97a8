# Tests of the editor library: the embedded artwork and its loader, the widgets,
# the help table, the page model, the panel against a real processor, the editor.
target_sources(vorlane_tests PRIVATE
    ui/ImagesTest.cpp
    ui/ArtworkTest.cpp
    ui/FontsTest.cpp
    ui/HelpTextsTest.cpp
    ui/PageModelTest.cpp
    ui/WidgetsTest.cpp
    ui/PanelTest.cpp
    ui/EditorTest.cpp
    ui/FaceImageTest.cpp)
target_link_libraries(vorlane_tests PRIVATE vorlane_ui)
# Reference renders of the face (FaceImageTest.cpp says how to regenerate them).
target_compile_definitions(vorlane_tests PRIVATE VORLANE_UI_REFERENCES="${CMAKE_CURRENT_SOURCE_DIR}/ui/references")
