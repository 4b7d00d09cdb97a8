#pragma once

#include "dsp/DelayLine.h"
#include "dsp/Module.h"

namespace vl::test
{

// A module that delays by a fixed latency and scales by a gain, so its output
// is easy to tell from the aligned bypass signal.
class DelayGainModule final : public dsp::Module
{
public:
    DelayGainModule (int latencySamples, float gainFactor) : latency (latencySamples), gain (gainFactor) {}

    void prepare (double, int) override
    {
        left.prepare (latency);
        right.prepare (latency);
        reset();
    }

    void reset() override
    {
        left.clear();
        right.clear();
        ++resets;
    }

    int getLatency() const override { return latency; }

    void process (float* l, float* r, int n) override
    {
        for (int i = 0; i < n; ++i)
        {
            l[i] = left.push (l[i]) * gain;
            r[i] = right.push (r[i]) * gain;
        }
        processed += n;
    }

    int resets = 0;
    long processed = 0;

private:
    int latency;
    float gain;
    dsp::DelayLine left, right;
};

} // namespace vl::test
