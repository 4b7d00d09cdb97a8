# Sources of the editor: the face's layout, its images, widgets, panel and screen.
target_sources(vorlane_ui PRIVATE
    ui/Fonts.cpp
    ui/Images.cpp
    ui/Screen.cpp)
