#pragma once

#include "tools/AudioFiles.h"
#include "tools/HandOff.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <thread>

namespace vl::cli
{

// One step of a streaming pass over a whole programme: it takes the audio in
// order, in blocks of any length, does its work and passes the result on to
// the next stage. finish() flushes what it holds and finishes the stages after
// it. Offline work: stages may allocate.
class AudioStage
{
public:
    explicit AudioStage (AudioStage* after = nullptr) : next (after) {}
    virtual ~AudioStage() = default;

    // The stage's number of input channels of pointers, n samples each. False
    // on failure (see error()); a failed pass is abandoned.
    virtual bool push (const float* const* channels, int n) = 0;
    virtual bool finish() { return next == nullptr || next->finish(); }
    // Why this stage or one after it failed.
    virtual juce::String error() const { return reason.isNotEmpty() || next == nullptr ? reason : next->error(); }

protected:
    bool fail (const juce::String& why)
    {
        reason = why;
        return false;
    }
    bool passOn (const float* const* channels, int n) { return next == nullptr || next->push (channels, n); }

    AudioStage* next;
    juce::String reason;
};

// Runs the stages after it on a thread of its own, so the work before and
// after this point shares two cores: push() copies the block into a ring of a
// few blocks and returns. finish() waits for the rest and finishes them.
class ThreadedStage : public AudioStage
{
public:
    ThreadedStage (int numChannels, AudioStage& next);
    ~ThreadedStage() override;

    bool push (const float* const* channels, int n) override;
    bool finish() override;
    juce::String error() const override { return next->error(); }

private:
    struct Block
    {
        juce::AudioBuffer<float> audio;
        int length = 0;
    };

    void run();
    void join();

    const int numChannels;
    HandOff<Block> ring;
    bool failed = false; // written by the worker, read after join
    std::thread worker;  // last: starts once the rest is in place
};

// The whole input, from its start, into `stage` (which is then finished), in
// blocks; `progress` gets the fraction read. False with a reason.
bool streamInto (AudioInput& input, AudioStage& stage, juce::String& error,
                 const std::function<void (double)>& progress = {});

} // namespace vl::cli
