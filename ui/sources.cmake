# Sources of the editor: the face's layout, its images, widgets, panel and screen.
target_sources(vorlane_ui PRIVATE
    ui/Fonts.cpp
    ui/Images.cpp
    ui/Screen.cpp
    ui/ScreenAnalyser.cpp
    ui/ScreenColourPages.cpp
    ui/ScreenDynamicsPages.cpp
    ui/ScreenEqPages.cpp
    ui/ScreenLibrary.cpp
    ui/ScreenNodes.cpp
    ui/ScreenNotes.cpp
    ui/ScreenOverview.cpp
    ui/ScreenPainter.cpp
    ui/ScreenTexts.cpp)
