#pragma once

#include "dsp/Filters.h"
#include "dsp/Module.h"
#include "dsp/ModuleSettings.h"
#include "dsp/Smoother.h"

#include <array>

namespace vl::dsp
{

// Static equaliser: subsonic high-pass, low shelf, three bells, high shelf and
// ultrasonic low-pass, all magnitude-matched (zero latency). Each tone band acts
// on both channels, the mid or the side. Settings glide in 32-sample steps.
class Eq final : public Module
{
public:
    EqSettings settings;

    // readout: largest absolute current gain of the five tone bands, dB (>= 0).

    void prepare (double sampleRate, int maxBlockSize) override;
    void reset () override;
    // Audio thread; no allocation. Any numSamples >= 0.
    void process (float* left, float* right, int numSamples) override;

    // Static response in dB at freqHz from the settings alone (no glide state):
    // for a mono or mid listener (Side bands left out) or, with sideChannel, what
    // the side hears (Mid bands left out). Pure: any thread.
    static double responseDb (const EqSettings& s, double freqHz, double sampleRate,
        ChannelMode listener = midChannel) noexcept;

private:
    static constexpr int kNumBands = 5; // low shelf, bells 1-3, high shelf
    static constexpr int kMaxSections = 4;

    enum Channel
    {
        stereo = 0,
        mid = 1,
        side = 2
    };

    struct BandTarget
    {
        double logFreq, gainDb, logQ;
        int mode;
    };

    struct CutTarget
    {
        bool on;
        double logFreq;
        int slope;
    };

    struct ToneBand
    {
        Smoother logFreq, gainDb, logQ;
        Biquad coeffs;
        std::array<BiquadState, 2> state;
        int mode = stereo; // the channel in use; a new one is taken over only while the band is off
        bool active = false;
        double lastLogFreq = -1.0e9, lastGainDb = -1.0e9, lastLogQ = -1.0e9;
    };

    struct CutFilter
    {
        Smoother logFreq, amount;
        double previousAmount = 0.0; // amount before this group's step, for the per-sample ramp
        int slope = -1;
        int numSections = 0;
        std::array<Biquad, kMaxSections> sections;
        std::array<std::array<BiquadState, 2>, kMaxSections> state;
        double lastLogFreq = -1.0e9;
        bool active = false;

        void clearStates () noexcept;
    };

    void readTargets (std::array<BandTarget, kNumBands>& bandTargets, CutTarget& hp, CutTarget& lp) const noexcept;
    void snapToTargets (
        const std::array<BandTarget, kNumBands>& bandTargets, const CutTarget& hp, const CutTarget& lp) noexcept;
    void updateCut (CutFilter& cut, const CutTarget& target, bool highPass) noexcept;
    void updateBand (int index, const BandTarget& target) noexcept;
    void convertStates (bool toMidSide) noexcept;
    // Sections gathered to run all per sample: their recursions are independent, so
    // the processor overlaps them. Lane 0 carries the left or mid channel, lane 1 the
    // right or side; a lane a section leaves alone gets the identity filter.
    struct SectionRun
    {
        static constexpr int kMaxSections = 2 * Eq::kMaxSections + kNumBands;
        BiquadPair coeffs[kMaxSections];
        BiquadPairState states[kMaxSections];
        BiquadState* homes[kMaxSections][2]; // where each lane's state is kept between runs
        BiquadState unused;                  // the state of an identity lane
        int count = 0;

        void add (const Biquad& lane0, BiquadState* home0, const Biquad& lane1, BiquadState* home1) noexcept;
        // Runs the gathered sections over the samples, stores their states and empties the run.
        void run (double* x0, double* x1, int numSamples) noexcept;
    };

    void runGroupSegment (float* left, float* right, int numSamples) noexcept;
    void addCut (SectionRun& run, CutFilter& cut) noexcept;
    // A cut filter that fades in or out, mixed with its input across the segment.
    void runFadingCut (SectionRun& run, CutFilter& cut, double* x0, double* x1, int numSamples) noexcept;
    void writeReadout () noexcept;

    std::array<ToneBand, kNumBands> bands;
    CutFilter highPass, lowPass;

    double sampleRate = 48000.0;
    int groupPosition = 0; // samples already run in the current control block
    bool useMidSide = false; // the bands in use need mid/side: channel 0 carries M, channel 1 S
    bool initialised = false;
};

} // namespace vl::dsp
