# Sources of the editor: the face's layout, its images, widgets, panel and screen.
target_sources(vorlane_ui PRIVATE
    ui/ChainStrip.cpp
    ui/ChoiceWindow.cpp
    ui/FilmKnob.cpp
    ui/FaceSnapshot.cpp
    ui/Fonts.cpp
    ui/HelpTexts.cpp
    ui/Images.cpp
    ui/Key.cpp
    ui/FacePlate.cpp
    ui/Lamp.cpp
    ui/LcdDisplays.cpp
    ui/Modules.cpp
    ui/PageModel.cpp
    ui/Panel.cpp
    ui/PanelActions.cpp
    ui/PanelRefresh.cpp
    ui/ParamWidget.cpp
    ui/Screen.cpp
    ui/StripSummary.cpp
    ui/Toggle.cpp
    ui/VorlaneEditor.cpp)
