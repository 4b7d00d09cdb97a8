# The editor: widgets, panel and screen over the embedded artwork, a library of
# its own so the engine stays free of GUI code.
add_library(vorlane_ui STATIC)
include(ui/sources.cmake)
target_link_libraries(vorlane_ui PUBLIC vorlane_engine vorlane_artwork)
set_target_properties(vorlane_ui PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)
