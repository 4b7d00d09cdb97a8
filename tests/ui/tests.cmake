# Tests of the editor library: the embedded artwork and its loader.
target_sources(vorlane_tests PRIVATE
    ui/ImagesTest.cpp
    ui/ArtworkTest.cpp
    ui/FontsTest.cpp)
target_link_libraries(vorlane_tests PRIVATE vorlane_ui)
