#pragma once

#include "dsp/Module.h"
#include "dsp/ModuleSettings.h"

namespace vl::dsp
{

// Passes audio through unchanged until its processing lands.
class Resonance final : public Module
{
public:
    ResonanceSettings settings;

    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;
    void process (float* left, float* right, int numSamples) override;

private:
    double sampleRate = 48000.0;
};

} // namespace vl::dsp
