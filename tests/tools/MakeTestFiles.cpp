// Writes the damaged and unusual files the command-line tests feed to vorlane
// into the folder given as the only argument.
#include "tools/AudioFiles.h"
#include "tools/DemoTrack.h"

#include <cmath>
#include <iostream>

namespace
{
bool write (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    juce::String error;
    if (vl::cli::writeAudioFile (file, audio, 48000.0, vl::cli::FileFormat::wav, vl::cli::SampleBits::int24, error))
        return true;
    std::cerr << error << std::endl;
    return false;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: vorlane_test_files FOLDER" << std::endl;
        return 2;
    }
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    folder.createDirectory();

    const auto demo = vl::cli::makeDemoTrack (48000.0, 10.0);
    juce::AudioBuffer<float> three (3, demo.getNumSamples()), mono (1, demo.getNumSamples()), none (2, 0);
    for (int ch = 0; ch < 3; ++ch)
        three.copyFrom (ch, 0, demo, ch % 2, 0, demo.getNumSamples());
    mono.copyFrom (0, 0, demo, 0, 0, demo.getNumSamples());

    const auto truncated = folder.getChildFile ("truncated.wav");
    bool ok = write (folder.getChildFile ("three-channels.wav"), three) && write (folder.getChildFile ("mono.wav"), mono)
           && write (folder.getChildFile ("no-audio.wav"), none) && write (truncated, demo)
           && folder.getChildFile ("empty.wav").replaceWithText ({});

    // 30 s whose last 10 s are 6 dB louder: LISTEN from 0 s never hears them.
    // A boxy 560 Hz tone asks for a bell at 500 Hz, a value that once came back
    // from a replay a few steps off.
    auto louderAtTheEnd = vl::cli::makeDemoTrack (48000.0, 30.0);
    for (int i = 0; i < louderAtTheEnd.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            louderAtTheEnd.addSample (ch, i, 0.1f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 560.0 * i / 48000.0));
    louderAtTheEnd.applyGain (0, 48000 * 20, 0.5f);
    ok = ok && write (folder.getChildFile ("louder-at-the-end.wav"), louderAtTheEnd);

    // A copy or download that stopped after the first second.
    juce::FileOutputStream cut (truncated);
    ok = ok && cut.openedOk() && cut.setPosition (48000 * 2 * 3) && cut.truncate().wasOk();
    return ok ? 0 : 1;
}
