# Sources of the chain builder.
target_sources(vorlane_engine PRIVATE
    builder/BeatLevels.cpp
    builder/Bisection.cpp
    builder/BuildChain.cpp
    builder/ChainRender.cpp
    builder/ChainSolver.cpp
    builder/EstimateLevels.cpp
    builder/EstimateOutput.cpp
    builder/ModuleNotes.cpp
    builder/ModulePipeline.cpp
    builder/SaturationTilt.cpp
    builder/NoteFormat.cpp
    builder/SolveDynamics.cpp
    builder/SolveTone.cpp
    builder/StartingChain.cpp
    builder/ToneThroughChain.cpp)
