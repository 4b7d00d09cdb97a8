#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The processor's timer and the listen worker need a message manager.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
