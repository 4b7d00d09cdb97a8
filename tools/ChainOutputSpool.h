#pragma once

#include "core/ProgrammeSource.h"
#include "tools/AudioStage.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

namespace vl::cli
{

// The chain's output of a render, kept for the passes over it that follow:
// the whole-file check's lower OUTPUT (kept before the gain), the finishing
// limiter's loudness plan (kept as the programme at the delivery rate). Every
// such pass replays this rather than rendering again: a render costs the
// whole chain once more (most of a master's time), while the spool costs a
// sequential write and read of 4 bytes per sample, in a hidden temporary file
// beside the output (the disk that takes the output takes the spool; nothing
// is held in memory). Samples come back bit for bit. It passes the audio on
// unchanged, if there is a next stage, as it keeps it.
class ChainOutputSpool : public AudioStage
{
public:
    // Beside `output`; deleted with this object.
    ChainOutputSpool (const juce::File& output, int numChannels, double sampleRate, AudioStage* next = nullptr);
    ~ChainOutputSpool() override;

    bool push (const float* const* channels, int n) override;
    bool finish() override;
    // Before finish(): what is kept so far is dropped, the next push starts it again.
    void restart();

    // Everything kept, from its start, into `into` (which is finished);
    // `progress` gets the fraction played. False with a reason.
    bool replay (AudioStage& into, const std::function<void (double)>& progress, juce::String& error) const;
    // The same as a programme to read again and again; a read that fails ends
    // it early, and says so.
    class Reader : public ProgrammeSource
    {
    public:
        explicit Reader (const ChainOutputSpool& spool);

        double sampleRate() const override { return spool.sampleRate; }
        int numChannels() const override { return spool.numChannels; }
        int64_t length() const override { return spool.length; }
        void rewind() override;
        int read (float* const* channels, int maxFrames) override;
        bool hasFailed() const noexcept { return failed; }

    private:
        const ChainOutputSpool& spool;
        std::unique_ptr<juce::FileInputStream> in;
        std::vector<float> frames;
        int64_t position = 0;
        bool failed = false;
    };

    int getNumChannels() const noexcept { return numChannels; }
    double getSampleRate() const noexcept { return sampleRate; }

private:
    juce::TemporaryFile file;
    std::unique_ptr<juce::FileOutputStream> stream;
    const int numChannels;
    const double sampleRate;
    std::vector<float> interleaved;
    juce::int64 length = 0;
};

// The chain's output (two channels at the input's rate, before OUTPUT) for
// every pass of a delivery that needs it: the first pass renders it, through
// `render`; each later one replays the spool the first kept when more passes
// could follow, or renders again where the processor's own render is watched
// (the overview picture follows the render that is written). This is where
// rendering again and spooling are chosen between.
class ChainPasses
{
public:
    using Render = std::function<bool (AudioStage& into, juce::String& error)>;

    ChainPasses (Render render, const juce::File& output, double sampleRate, bool morePassesMayFollow, bool renderWatched);

    // The whole output into `into`, which is finished; `progress` gets the
    // fraction of a replay. False with a reason.
    bool play (AudioStage& into, const std::function<void (double)>& progress, juce::String& error);

private:
    Render render;
    const juce::File output;
    const double sampleRate;
    const bool spooled;
    std::unique_ptr<ChainOutputSpool> spool; // once rendered into
};

} // namespace vl::cli
