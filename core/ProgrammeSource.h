#pragma once

#include <algorithm>
#include <cstdint>

namespace vl
{

// A whole programme of one or two channels that can be read again from its
// start, in chunks: what the finishing stage works on (the chain's rendered
// output). Offline; implementations may hold it in memory or in a file.
class ProgrammeSource
{
public:
    virtual ~ProgrammeSource() = default;

    virtual double sampleRate() const = 0;
    virtual int numChannels() const = 0;
    // Frames in the whole programme.
    virtual int64_t length() const = 0;

    // Back to the first frame.
    virtual void rewind() = 0;
    // Copies up to maxFrames frames of each channel into channels[0 ... numChannels - 1];
    // fewer only at the end, 0 once it is reached.
    virtual int read (float* const* channels, int maxFrames) = 0;
};

// A programme already in memory (not copied: the channels must outlive it).
class BufferSource final : public ProgrammeSource
{
public:
    BufferSource (const float* const* channelData, int channels, int64_t numFrames, double rateHz) noexcept
        : data { channelData[0], channelData[channels > 1 ? 1 : 0] }, count (channels > 1 ? 2 : 1), frames (numFrames),
          rate (rateHz)
    {
    }

    double sampleRate() const override { return rate; }
    int numChannels() const override { return count; }
    int64_t length() const override { return frames; }
    void rewind() override { position = 0; }

    int read (float* const* channels, int maxFrames) override
    {
        const int n = (int) std::min<int64_t> (maxFrames, frames - position);
        for (int ch = 0; ch < count; ++ch)
            std::copy (data[ch] + position, data[ch] + position + n, channels[ch]);
        position += n;
        return n;
    }

private:
    const float* data[2];
    int count;
    int64_t frames, position = 0;
    double rate;
};

} // namespace vl
