#pragma once

#include "tools/AudioStage.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace vl::cli
{

// The chain's output of a render, kept for the passes over it that follow:
// the whole-file check's lower OUTPUT, and any later stage that must hear the
// whole output before it can start (a loudness-targeted finish). Every such
// pass replays this rather than rendering again: a render costs the whole
// chain once more (most of a master's time), while the spool costs a
// sequential write and read of 8 bytes per stereo sample, in a hidden
// temporary file beside the output (the disk that takes the output takes the
// spool; nothing is held in memory). Samples come back bit for bit.
// It passes the audio on unchanged as it keeps it.
class ChainOutputSpool : public AudioStage
{
public:
    // Beside `output`; deleted with this object.
    ChainOutputSpool (const juce::File& output, AudioStage& next);
    ~ChainOutputSpool() override;

    bool push (const float* const* channels, int n) override; // two channels
    bool finish() override;

    // Everything kept, from its start, into `into` (which is finished);
    // `progress` gets the fraction played. False with a reason.
    bool replay (AudioStage& into, const std::function<void (double)>& progress, juce::String& error) const;

private:
    juce::TemporaryFile file;
    std::unique_ptr<juce::FileOutputStream> stream;
    std::vector<float> interleaved;
    juce::int64 length = 0;
};

} // namespace vl::cli
