#pragma once

#include "core/ListeningAids.h"
#include "dsp/Lr4.h"

namespace vl
{

// Band solo: the chosen band between fourth-order Linkwitz-Riley slopes, in
// double precision. SUB has no low slope and AIR no high one, so each reaches to
// the end of the audio range. Audio thread; never allocates.
class BandSolo
{
public:
    // Low and high edge of band 1-5 in Hz (index 0 is "off").
    static constexpr double kLowEdgeHz[] = { 0.0, 20.0, 60.0, 250.0, 2000.0, 6000.0 };
    static constexpr double kHighEdgeHz[] = { 0.0, 60.0, 250.0, 2000.0, 6000.0, 20000.0 };

    void prepare (double sampleRate) noexcept;
    // band 0 passes the signal unchanged; outside 0-5 is clamped. A new band starts
    // its filters from rest.
    void process (float* left, float* right, int n, int band) noexcept;

private:
    void select (int band) noexcept;

    double sampleRate = 48000.0;
    int bandInUse = -1;
    bool highPassOn = false, lowPassOn = false;
    dsp::SvfPairCoefficients highPass {}, lowPass {};
    dsp::SvfPairState highPassA, highPassB, lowPassA, lowPassB;
};

} // namespace vl
