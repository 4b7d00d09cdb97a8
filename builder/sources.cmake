# Sources of the chain builder.
target_sources(vorlane_engine PRIVATE
    builder/BuildChain.cpp
    builder/ChainRender.cpp
    builder/ClipperStats.cpp
    builder/NoteFormat.cpp
    builder/StartingChain.cpp)
