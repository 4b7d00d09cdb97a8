#pragma once

namespace vl::dsp
{

// Detector and gain computer of the bus and multiband compressors:
// stereo-linked RMS detector, attack/release smoothing of the reduction in dB
// and an optional slow programme-dependent release.
struct CompEnvelope
{
    double ms = 0.0, env = 0.0, slow = 0.0;
    double msCoef = 0.0, attCoef = 0.0, relCoef = 0.0, slowRise = 0.0, slowFall = 0.0;
    double threshold = 0.0, slope = 0.0, knee = 0.0;
    bool autoRelease = false;

    // Auto release smooths at 90 ms plus the slow follower instead of releaseMs.
    void setTimes (double fs, double attackMs, double releaseMs, bool autoReleaseOn, double rmsMs) noexcept;
    void setRatio (double ratio) noexcept;

    // Static law: dB of reduction (>= 0) for a detector level in dB.
    static double gainReduction (double levelDb, double thresholdDb, double slope, double kneeDb) noexcept;
    double gainReduction (double levelDb) const noexcept { return gainReduction (levelDb, threshold, slope, knee); }

    // One stereo sample of the detector; returns the reduction in dB (>= 0).
    double process (double left, double right) noexcept;

    void reset() noexcept { ms = env = slow = 0.0; }
};

} // namespace vl::dsp
