#pragma once

#include "dsp/DelayLine.h"
#include "dsp/Module.h"

namespace vl::test
{

// A module that delays by a fixed latency and scales by a gain, so its output
// is easy to tell from the aligned bypass signal. An offset added after the gain
// makes the chain's output depend on the order.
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
            l[i] = left.push (l[i]) * gain + offset;
            r[i] = right.push (r[i]) * gain + offset;
        }
        processed += n;
    }

    float offset = 0.0f;
    int resets = 0;
    long processed = 0;

private:
    int latency;
    float gain;
    dsp::DelayLine left, right;
};

} // namespace vl::test
