// Writes the damaged and unusual files the command-line tests feed to vorlane
// into the folder given as the only argument; with --long, one long programme
// for the memory and speed checks.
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

// MINUTES of the demo loop at RATE, each minute at a level of its own (the
// loudest in the middle), written as it is made: a two-hour file never sits in
// memory here either.
int writeLongProgramme (const juce::File& file, double minutes, double rate)
{
    const auto minute = vl::cli::makeDemoTrack (rate, 60.0);
    constexpr float kLevels[] = { 0.5f, 0.7f, 0.6f, 1.0f, 0.8f, 0.55f, 0.9f };
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (stream.get(), rate, 2, 24, {}, 0));
    if (! stream->openedOk() || writer == nullptr)
        return 1;
    stream.release();
    const auto total = (juce::int64) (minutes * 60.0 * rate);
    juce::AudioBuffer<float> piece (2, minute.getNumSamples());
    for (juce::int64 done = 0, m = 0; done < total; done += piece.getNumSamples(), ++m)
    {
        const int n = (int) std::min<juce::int64> (minute.getNumSamples(), total - done);
        const float level = kLevels[(size_t) m % std::size (kLevels)];
        for (int ch = 0; ch < 2; ++ch)
            piece.copyFrom (ch, 0, minute.getReadPointer (ch), n, level);
        if (! writer->writeFromAudioSampleBuffer (piece, 0, n))
            return 1;
    }
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc == 5 && juce::String (argv[1]) == "--long")
        return writeLongProgramme (juce::File::getCurrentWorkingDirectory().getChildFile (argv[4]),
                                   juce::String (argv[2]).getDoubleValue(), juce::String (argv[3]).getDoubleValue());
    if (argc != 2)
    {
        std::cerr << "usage: vorlane_test_files FOLDER | --long MINUTES RATE FILE.wav" << std::endl;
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
