#pragma once

#include "tools/AudioStage.h"
#include "tools/Mastering.h"

class VorlaneProcessor;

// The tool's streaming passes run in memory, for tests.
namespace vl::test
{

// The last stage of a pass: keeps everything pushed into it.
class CollectStage : public cli::AudioStage
{
public:
    explicit CollectStage (int numChannels) : audio (numChannels, 0) {}

    bool push (const float* const* channels, int n) override;
    juce::AudioBuffer<float> audio;
    bool finished = false;

    bool finish() override
    {
        finished = true;
        return true;
    }
};

// `audio` through `stage` in blocks of `block` samples, then finished.
bool pushInBlocks (cli::AudioStage& stage, const juce::AudioBuffer<float>& audio, int block);

// A master of `file`, written into a temporary folder, committed and read back
// (when it was built); `processor` is the caller's, or a fresh one.
struct Mastered
{
    cli::MasterOutcome outcome;
    cli::AudioFile output;
};
Mastered masterInMemory (const cli::AudioFile& file, const cli::MasterOptions& options,
                         VorlaneProcessor* processor = nullptr, const cli::MasterHooks& hooks = {});

} // namespace vl::test
