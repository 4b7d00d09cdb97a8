#pragma once

#include "core/BandSolo.h"
#include "core/GainRamp.h"
#include "core/ListeningAids.h"
#include "core/LoudPreview.h"
#include "dsp/Filters.h"

#include <atomic>

namespace vl
{

// The listening aids, after the output meters so that the meters show the real
// output. The processor runs COMPARE on every chunk and the rest only while the
// host plays in real time, so no aid reaches an offline render. Every change of
// what is heard (band solo, MONO, SIDE, SMALL, DELTA) fades out over 6 ms,
// switches and fades back in, so no key clicks; LOUD crossfades over 6 ms
// between the signal and its limited lift, so its level never dips on the way.
//
// prepare() allocates; the process calls run on the audio thread and never
// allocate, lock or touch strings.
class Monitoring
{
public:
    void prepare (double sampleRate, float trimDb);

    // COMPARE: crossfades (12 ms) to the dry input, aligned to the chain's
    // latency, played at the output's loudness, while `asked` and playing in real
    // time; offline it is gone at once, even in a render the host did not prepare
    // for. The match is output minus input short-term loudness (LUFS) within
    // +-24 dB, gliding over 250 ms; it holds while either reading is at or below -60.
    void processCompare (float* left, float* right, const float* dryLeft, const float* dryRight, int n, bool asked,
                         bool realtime, float inputShortTerm, float outputShortTerm) noexcept;

    // Band solo, the stereo fold (SIDE before MONO), SMALL, the snapshot level trim
    // (dB, gliding over 150 ms) and LOUD with its -1 dBFS safety limiter, in that
    // order. `outputShortTerm` is the output meter's reading (LUFS).
    void processMonitoring (float* left, float* right, int n, const ListeningAids& aids, float outputShortTerm,
                            float trimDb) noexcept;

    // Any thread: the last loudness match, output minus input, dB.
    float getCompareMatchDb() const noexcept { return compareMatchDb.load (std::memory_order_relaxed); }

    // Audio thread, before the chain runs: whether the resonance suppressor plays
    // what it removes. DELTA changes in the chain, so it switches at the end of a
    // chunk whose output has faded out.
    bool isDeltaHeard() const noexcept { return inUse.delta; }

private:
    enum class Fold { none, mono, side };

    // What is heard, apart from COMPARE, the trim and LOUD.
    struct Route
    {
        int band = 0;
        Fold fold = Fold::none;
        bool smallSpeaker = false, delta = false;

        bool operator== (const Route& o) const noexcept
        {
            return band == o.band && fold == o.fold && smallSpeaker == o.smallSpeaker && delta == o.delta;
        }
        bool operator!= (const Route& o) const noexcept { return ! (*this == o); }
    };

    static Route routeFor (const ListeningAids& aids) noexcept;
    void install (const Route& route) noexcept;
    void render (float* left, float* right, int n, bool loudAsked, float outputShortTerm, float trimDb) noexcept;
    void renderLoud (float* left, float* right, int n, bool asked, double liftDb) noexcept;
    void fade (float* left, float* right, int n, int direction) noexcept;

    // COMPARE
    double matchGain = 1.0, matchTarget = 1.0, matchCoefficient = 0.0;
    double mix = 0.0, mixCoefficient = 0.0;
    std::atomic<float> compareMatchDb { 0.0f };

    // Route and its switch: fadePosition runs 0 (silent) ... fadeLength (through).
    Route inUse;
    int fadeLength = 1, fadePosition = 1;

    BandSolo bandSolo;
    dsp::Biquad smallSections[3];
    dsp::BiquadState smallStates[3];
    LoudPreview loud;
    float loudMix = 0.0f, loudStep = 1.0f; // 0 plain ... 1 through the limiter
    GainRamp trim;
};

} // namespace vl
