# Sources of the chain builder.
target_sources(vorlane_engine PRIVATE
    builder/BuildChain.cpp
    builder/ChainRender.cpp
    builder/ChainSolver.cpp
    builder/NoteFormat.cpp
    builder/SolveDynamics.cpp
    builder/SolveTone.cpp
    builder/StartingChain.cpp)
