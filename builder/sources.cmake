# Sources of the chain builder.
target_sources(vorlane_engine PRIVATE
    builder/BuildChainStub.cpp)
