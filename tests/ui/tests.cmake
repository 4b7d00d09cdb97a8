# Tests of the editor library: the embedded artwork and its loader, the widgets,
# the help table, the page model, the panel against a real processor, the editor,
# the screen.
target_sources(vorlane_tests PRIVATE
    ui/ImagesTest.cpp
    ui/ArtworkTest.cpp
    ui/FontsTest.cpp
    ui/FacePlateTest.cpp
    ui/LegibilityTest.cpp
    ui/HelpTextsTest.cpp
    ui/PageModelTest.cpp
    ui/WidgetsTest.cpp
    ui/PanelTest.cpp
    ui/EditorTest.cpp
    ui/FaceImageTest.cpp
    ui/AccessibilityTest.cpp
    ui/SaveDialogTest.cpp
    ui/ScreenAnalyserTest.cpp
    ui/ScreenFrameTest.cpp
    ui/ScreenImageTest.cpp
    ui/ScreenInteractionTest.cpp
    ui/ScreenLibraryTest.cpp
    ui/ScreenTextsTest.cpp
    ui/ScreenTestSupport.cpp)
target_link_libraries(vorlane_tests PRIVATE vorlane_ui)
# Reference renders of the face and the screen (FaceImageTest.cpp and
# ScreenImageTest.cpp say how to regenerate them).
target_compile_definitions(vorlane_tests PRIVATE
    VORLANE_UI_REFERENCES="${CMAKE_CURRENT_SOURCE_DIR}/ui/references"
    VORLANE_SCREEN_REFERENCES="${CMAKE_CURRENT_SOURCE_DIR}/ui/references")

# On a virtual display (Linux; scripts/setup installs xvfb, imagemagick, x11-utils
# and jackd2): the Standalone app shows the face and plays through a JACK server of
# its own, screen readers see the controls, the save dialog works.
if(NOT WIN32)
    set(on_display ${CMAKE_CURRENT_SOURCE_DIR}/ui/OnDisplay.sh)
    add_test(NAME ui.standalone_face
        COMMAND ${on_display} ${CMAKE_CURRENT_SOURCE_DIR}/ui/StandaloneFace.sh $<TARGET_FILE:Vorlane_Standalone>
                ${CMAKE_CURRENT_SOURCE_DIR}/ui/references/face-overview-1.0.png ${CMAKE_CURRENT_BINARY_DIR}/standalone-face)
    add_test(NAME ui.standalone_jack
        COMMAND ${on_display} ${CMAKE_CURRENT_SOURCE_DIR}/ui/StandaloneJack.sh $<TARGET_FILE:Vorlane_Standalone>
                $<TARGET_FILE:vorlane> ${CMAKE_CURRENT_BINARY_DIR}/standalone-jack)
    add_test(NAME ui.display COMMAND ${on_display} $<TARGET_FILE:vorlane_tests> --gtest_filter=Accessibility.*:SaveDialog.*)
    set_tests_properties(ui.standalone_face ui.standalone_jack ui.display PROPERTIES LABELS ui TIMEOUT 120)
endif()
