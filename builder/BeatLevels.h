#pragma once

#include <vector>

// Building without the capture: the track's detector levels over one beat, laid
// out from the analysis' percentile tables, and what a compressor does to them.
namespace vl::solver
{

// Detector levels (dB) at 1 ms steps over one beat: the loudest moment on the
// beat, decaying through every percentile to the quietest just before the next.
// Dance music is built that way (a hit per beat), and a compressor whose release
// holds after the hit reduces such a beat more than the static law says.
struct BeatLevels
{
    static constexpr double kStepSeconds = 0.001;
    std::vector<float> db;

    // From a table of 10 ms maxima of a 2 ms mean square (the analysis' peak
    // envelope, 0, 5 ... 100 %). Within each 10 ms the level runs through the
    // ripple a tone leaves in such a mean square, `rippleDepth` (0..1 of the mean
    // square) at `rippleHz`, and reaches the table's level only at the ripple's
    // tops; a slower mean square (rmsSeconds above 2 ms) blunts the hit further;
    // and the beat is scaled to average `meanPower`.
    static BeatLevels fromEnvelope (const float* table, double beatSeconds, double rippleDepth, double rippleHz,
        double rmsSeconds, double meanPower);
};

struct CompressorLaw
{
    double thresholdDb = 0.0, ratio = 1.0, kneeDb = 0.0;
    double attackMs = 10.0, releaseMs = 100.0;
    bool autoRelease = false;
    double rangeDb = 1.0e9; // the most reduction ever applied
};

// The compressor's gain law and attack/release smoothing run over the beat,
// repeated until it has settled: the average reduction (dB) over the last beat,
// and its reduction at every step when `perStep` is given.
double beatReduction (const BeatLevels& levels, const CompressorLaw& law, std::vector<float>* perStep = nullptr);

// The threshold (dB, within [lo, hi], to `resolution` dB or 0.01 dB of reduction)
// at which beatReduction averages `aim` dB.
double thresholdFor (const BeatLevels& levels, CompressorLaw law, double aim, double lo, double hi, double resolution);

} // namespace vl::solver
