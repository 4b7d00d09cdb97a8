#include "dsp/Eq.h"

#include <algorithm>
#include <cmath>

namespace vl::dsp
{

namespace
{
constexpr double kPi = 3.14159265358979323846;

// Redesign tolerances: a band counts as settled within these.
constexpr double kGainToleranceDb = 1.0e-4;
// Distances in natural log are relative: 1e-6 is about 0.001 Hz at 1 kHz, and the cut filters'
// 1e-5 about 0.01 Hz.
constexpr double kLogToleranceBand = 1.0e-6;
constexpr double kLogToleranceCut = 1.0e-5;
// Below this the cut filter's fade-out is finished.
constexpr double kAmountOff = 1.0e-4;

// Guards against log(0) for values outside the parameter ranges.
constexpr double kMinFreqHz = 1.0;
constexpr double kMinQ = 0.01;

// Section Qs of Butterworth responses of order 2, 4 and 8.
constexpr double kButterworth2[] = { 0.70710678 };
// Each Q is 1 / (2 cos θ) of a pole pair: 22.5 degrees gives 0.541 and 67.5 degrees gives 1.307.
// The Qs of a set multiply to 0.7071, so the whole cascade is 3 dB down at the corner whatever its
// order.
constexpr double kButterworth4[] = { 0.5411961, 1.30656296 };
constexpr double kButterworth8[] = { 0.50979558, 0.60134489, 0.89997622, 2.56291545 };

// The index is the position in the band array, so the order here must match readTargets and the
// value table in responseDb: 0 low shelf, 1 to 3 bells, 4 high shelf.
Biquad designToneBand (int index, double freqHz, double gainDb, double q, double fs) noexcept
{
    // Low shelf and bells are designed from the boost, the high shelf from the
    // cut, so a cut is always the exact reciprocal of the equal boost.
    if (index == 0)
        return lowShelfMatched (freqHz, gainDb, q, fs);
    if (index == 4)
        return highShelfMatched (freqHz, gainDb, q, fs);
    return peakMatched (freqHz, gainDb, q, fs);
}

// Fills the sections of a cut filter for a slope index (0-3); returns their number.
int designCut (Biquad* sections, int slope, bool highPass, double freqHz, double fs) noexcept
{
    // Slope 0 is a single first-order section (6 dB per octave); 1, 2 and 3 give 12, 24 and 48 dB
    // per octave from one, two and four second-order sections. The caller's array must have room
    // for four.
    const double* qs = kButterworth2;
    int count = 1;
    switch (slope)
    {
        case 0:
            sections[0] = highPass ? highPass1Matched (freqHz, fs) : lowPass1Matched (freqHz, fs);
            return 1;
        case 1:
            qs = kButterworth2;
            count = 1;
            break;
        case 2:
            qs = kButterworth4;
            count = 2;
            break;
        // Takes slope 3, and any value outside the range if a caller has not gone through
        // clampSlope.
        default:
            qs = kButterworth8;
            count = 4;
            break;
    }
    for (int i = 0; i < count; ++i)
        sections[i] = highPass ? highPass2Matched (freqHz, qs[i], fs) : lowPass2Matched (freqHz, qs[i], fs);
    return count;
}

int clampSlope (int slope) noexcept
{
    return std::clamp (slope, 0, 3);
}

// Frequency glides in the log domain so that equal steps are equal ratios: halfway from 100 Hz to
// 1000 Hz is about 316 Hz, not 550 Hz.
double logFreqOf (float freqHz) noexcept
{
    return std::log (std::max ((double)freqHz, kMinFreqHz));
}
double logQOf (float q) noexcept
{
    return std::log (std::max ((double)q, kMinQ));
}
} // namespace

void Eq::CutFilter::clearStates () noexcept
{
    // Clears every section, not just the numSections in use, so a later change to a steeper slope
    // finds no old signal in the extra ones.
    for (auto& section : state)
        for (auto& s : section)
            s.reset ();
}

void Eq::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    // The smoothers step once per control block, so their coefficients are per block too. At 48
    // kHz the fade's time constant is 0.02 * 48000 / 32 = 30 blocks, which makes its coefficient
    // exp(-1/30), about 0.967.
    const double glide = controlGlideCoefficient (sampleRate);
    // The on-amount fades over 20 ms, stepped once per control block.
    const double fade = std::exp (-1.0 / (0.02 * sampleRate / kControlBlock));
    for (auto& band : bands)
    {
        band.logFreq.setCoefficient (glide);
        band.gainDb.setCoefficient (glide);
        band.logQ.setCoefficient (glide);
    }
    for (auto* cut : { &highPass, &lowPass })
    {
        cut->logFreq.setCoefficient (glide);
        cut->amount.setCoefficient (fade);
    }
    reset ();
}

void Eq::reset ()
{
    for (auto& band : bands)
    {
        band.state[0].reset ();
        band.state[1].reset ();
        band.active = false;
        // Far from any real log frequency, gain or log Q, so the next comparison against the
        // tolerances has to trigger a design.
        band.lastLogFreq = band.lastGainDb = band.lastLogQ = -1.0e9;
    }
    for (auto* cut : { &highPass, &lowPass })
    {
        cut->clearStates ();
        cut->active = false;
        cut->lastLogFreq = -1.0e9;
        // Equals no clamped slope, so the first update of a switched-on cut filter adopts the
        // setting and designs its sections.
        cut->slope = -1;
        cut->numSections = 0;
    }
    groupPosition = 0;
    useMidSide = false;
    // Makes the next process call jump to the settings instead of gliding from whatever values the
    // smoothers still hold.
    initialised = false;
}

void Eq::readTargets (std::array<BandTarget, kNumBands>& t, CutTarget& hp, CutTarget& lp) const noexcept
{
    const EqSettings& s = settings;
    t[0] = { logFreqOf (s.eq_ls_f), s.eq_ls_g, logQOf (s.eq_ls_q), s.eq_ls_ms };
    t[1] = { logFreqOf (s.eq_b1_f), s.eq_b1_g, logQOf (s.eq_b1_q), s.eq_b1_ms };
    t[2] = { logFreqOf (s.eq_b2_f), s.eq_b2_g, logQOf (s.eq_b2_q), s.eq_b2_ms };
    t[3] = { logFreqOf (s.eq_b3_f), s.eq_b3_g, logQOf (s.eq_b3_q), s.eq_b3_ms };
    t[4] = { logFreqOf (s.eq_hs_f), s.eq_hs_g, logQOf (s.eq_hs_q), s.eq_hs_ms };
    hp = { s.eq_hp_on, logFreqOf (s.eq_hp_f), clampSlope (s.eq_hp_sl) };
    lp = { s.eq_lp_on, logFreqOf (s.eq_lp_f), clampSlope (s.eq_lp_sl) };
}

void Eq::snapToTargets (const std::array<BandTarget, kNumBands>& t, const CutTarget& hp, const CutTarget& lp) noexcept
{
    for (int i = 0; i < kNumBands; ++i)
    {
        bands[(size_t)i].logFreq.snapTo (t[(size_t)i].logFreq);
        bands[(size_t)i].gainDb.snapTo (t[(size_t)i].gainDb);
        bands[(size_t)i].logQ.snapTo (t[(size_t)i].logQ);
    }
    highPass.logFreq.snapTo (hp.logFreq);
    highPass.amount.snapTo (hp.on ? 1.0 : 0.0);
    // Equal start and end amounts mean no ramp: a filter that is on from the start works at full
    // strength from the first sample.
    highPass.previousAmount = highPass.amount.current;
    lowPass.logFreq.snapTo (lp.logFreq);
    lowPass.amount.snapTo (lp.on ? 1.0 : 0.0);
    lowPass.previousAmount = lowPass.amount.current;
}

// Runs once per control block. The old amount is saved just before its step, because runCut ramps
// from previousAmount to the new value across the block.
void Eq::updateCut (CutFilter& cut, const CutTarget& target, bool isHighPass) noexcept
{
    cut.logFreq.setTarget (target.logFreq);
    cut.amount.setTarget (target.on ? 1.0 : 0.0);
    cut.logFreq.step ();
    cut.previousAmount = cut.amount.current;
    cut.amount.step ();

    // The fade approaches zero ever more slowly, so it is ended by a threshold. Setting both
    // amounts to exactly 0 lets the next switch-on ramp up from silence of the filtered path.
    if (!target.on && cut.amount.current < kAmountOff)
    {
        if (cut.active)
            cut.clearStates ();
        cut.active = false;
        cut.amount.current = 0.0;
        cut.previousAmount = 0.0;
        return;
    }

    bool activated = false;
    if (!cut.active)
    {
        cut.active = true;
        activated = true;
        cut.clearStates ();
        // An idle filter takes the set frequency at once. When it is switched on during playback
        // its amount rises from 0, so there is no audible sweep from an old frequency.
        cut.logFreq.current = cut.logFreq.target;
    }

    // Compared with the frequency last designed for, not with the previous step, so many tiny
    // steps add up and are eventually followed.
    bool design = activated || std::abs (cut.logFreq.current - cut.lastLogFreq) > kLogToleranceCut;
    // Another slope means other sections with other Qs, for which the stored states have no
    // meaning, so they restart from zero along with the new design.
    if (target.slope != cut.slope)
    {
        cut.slope = target.slope;
        cut.clearStates ();
        design = true;
    }
    if (design)
    {
        cut.lastLogFreq = cut.logFreq.current;
        cut.numSections
            = designCut (cut.sections.data (), cut.slope, isHighPass, std::exp (cut.logFreq.current), sampleRate);
    }
}

void Eq::updateBand (int index, const BandTarget& target) noexcept
{
    ToneBand& band = bands[(size_t)index];
    // A band in use that changes channel first glides to 0 dB, switches while
    // off and glides back: switching at gain would jump by up to the full gain.
    const bool changingChannel = band.active && target.mode != band.mode;
    band.logFreq.setTarget (target.logFreq);
    band.gainDb.setTarget (changingChannel ? 0.0 : target.gainDb);
    band.logQ.setTarget (target.logQ);
    band.logFreq.step ();
    band.gainDb.step ();
    band.logQ.step ();

    // Both values must be near zero. A target of 0 with gain left still has to glide down, and a
    // glide from +6 to -6 dB passes through 0 without the band being switched off.
    if (std::abs (band.gainDb.target) <= kGainToleranceDb && std::abs (band.gainDb.current) <= kGainToleranceDb)
    {
        if (band.active)
        {
            band.state[0].reset ();
            band.state[1].reset ();
        }
        band.active = false;
        // This is where a channel change completes. A stereo band at +6 dB set to mid glides to 0,
        // lands here and takes over the mode; in the next block changingChannel is false, so it
        // glides back to +6 dB on the mid.
        band.mode = target.mode;
        band.gainDb.current = 0.0;
        return;
    }
    if (!band.active)
    {
        band.active = true;
        band.mode = target.mode;
        band.state[0].reset ();
        band.state[1].reset ();
        band.lastLogFreq = band.lastGainDb = band.lastLogQ = -1.0e9;
    }

    // A move in any one of the three values redesigns the band, and all three are then recorded
    // together as the values the coefficients belong to.
    if (std::abs (band.gainDb.current - band.lastGainDb) > kGainToleranceDb
        || std::abs (band.logFreq.current - band.lastLogFreq) > kLogToleranceBand
        || std::abs (band.logQ.current - band.lastLogQ) > kLogToleranceBand)
    {
        band.lastGainDb = band.gainDb.current;
        band.lastLogFreq = band.logFreq.current;
        band.lastLogQ = band.logQ.current;
        band.coeffs = designToneBand (
            index, std::exp (band.logFreq.current), band.gainDb.current, std::exp (band.logQ.current), sampleRate);
    }
}

void Eq::process (float* left, float* right, int numSamples)
{
    if (numSamples <= 0)
    {
        writeReadout ();
        return;
    }

    // Read once per call, so each control block that starts within this call works towards the
    // same targets.
    std::array<BandTarget, kNumBands> bandTargets;
    CutTarget hpTarget, lpTarget;
    readTargets (bandTargets, hpTarget, lpTarget);

    if (!initialised)
    {
        snapToTargets (bandTargets, hpTarget, lpTarget);
        initialised = true;
    }

    // Control blocks run on a 32-sample grid that continues across calls, so
    // glide times and output do not depend on how the host cuts its buffers.
    int done = 0;
    while (done < numSamples)
    {
        if (groupPosition == 0)
        {
            updateCut (highPass, hpTarget, true);
            updateCut (lowPass, lpTarget, false);
            // Mid/side is needed only while an active band works on the mid or side. This is known
            // only after every band has been updated, and the stored states must be converted
            // before the next sample is filtered.
            bool midSide = false;
            for (int i = 0; i < kNumBands; ++i)
            {
                updateBand (i, bandTargets[(size_t)i]);
                const ToneBand& band = bands[(size_t)i];
                midSide = midSide || (band.active && band.mode != stereo);
            }
            if (midSide != useMidSide)
                convertStates (midSide);
            useMidSide = midSide;
        }
        // Stops at the block boundary or the end of the buffer. With groupPosition at 20, a call
        // of 100 samples runs as 12, 32, 32 and 24, and leaves groupPosition at 24 for the next
        // call.
        const int length = std::min (numSamples - done, kControlBlock - groupPosition);
        runGroupSegment (left + done, right + done, length);
        groupPosition = (groupPosition + length) % kControlBlock;
        done += length;
    }

    writeReadout ();
}

// The cut filters and Stereo bands run the same linear filter on both channels,
// so their states are linear in the two inputs and convert exactly, like the
// signals: a switch of representation then leaves no trace in the output. Mid
// and Side bands are off (cleared) whenever the representation switches.
void Eq::convertStates (bool toMidSide) noexcept
{
    // Matches the signal scaling in runGroupSegment. States 0.6 and 0.2 become 0.4 and 0.2, and
    // converting back with scale 1 gives 0.6 and 0.2 again.
    const double scale = toMidSide ? 0.5 : 1.0;
    const auto convert = [scale] (BiquadState& a, BiquadState& b)
    {
        const BiquadState sum { (a.s1 + b.s1) * scale, (a.s2 + b.s2) * scale };
        const BiquadState difference { (a.s1 - b.s1) * scale, (a.s2 - b.s2) * scale };
        a = sum;
        b = difference;
    };
    for (auto* cut : { &highPass, &lowPass })
        for (auto& section : cut->state)
            convert (section[0], section[1]);
    for (auto& band : bands)
        if (band.mode == stereo)
            convert (band.state[0], band.state[1]);
}

void Eq::runGroupSegment (float* left, float* right, int numSamples) noexcept
{
    bool anyActive = highPass.active || lowPass.active;
    for (const auto& band : bands)
        anyActive = anyActive || band.active;
    if (!anyActive)
        return; // flat: the signal passes bit for bit

    double x0[kControlBlock], x1[kControlBlock];
    if (useMidSide)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const double l = left[i], r = right[i];
            x0[i] = (l + r) * 0.5;
            x1[i] = (l - r) * 0.5;
        }
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            x0[i] = left[i];
            x1[i] = right[i];
        }
    }

    // The cut filters, then the bands in order, each lane's sections in the order
    // they come, all per sample; a fading cut filter runs apart with its mix.
    SectionRun run;
    for (auto* cut : { &highPass, &lowPass })
    {
        if (!cut->active)
            continue;
        if (cut->previousAmount < 1.0 || cut->amount.current < 1.0)
            runFadingCut (run, *cut, x0, x1, numSamples);
        else
            addCut (run, *cut);
    }
    const Biquad identity;
    for (auto& band : bands)
    {
        if (!band.active)
            continue;
        const bool onLane0 = band.mode != side, onLane1 = band.mode != mid;
        run.add (onLane0 ? band.coeffs : identity, onLane0 ? &band.state[0] : &run.unused,
                 onLane1 ? band.coeffs : identity, onLane1 ? &band.state[1] : &run.unused);
    }
    run.run (x0, x1, numSamples);

    if (useMidSide)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            left[i] = (float)(x0[i] + x1[i]);
            right[i] = (float)(x0[i] - x1[i]);
        }
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            left[i] = (float)x0[i];
            right[i] = (float)x1[i];
        }
    }
}

void Eq::SectionRun::add (const Biquad& lane0, BiquadState* home0, const Biquad& lane1, BiquadState* home1) noexcept
{
    coeffs[count] = biquadPair (lane0, lane1);
    homes[count][0] = home0;
    homes[count][1] = home1;
    for (int ch = 0; ch < 2; ++ch)
    {
        states[count].s1[ch] = homes[count][ch]->s1;
        states[count].s2[ch] = homes[count][ch]->s2;
    }
    ++count;
}

namespace
{
// Sections per sample in groups of at most this many: each group's states stay in
// registers, and a group's recursions are enough to keep the processor busy.
constexpr int kSectionsPerPass = 4;

// count sections per sample.
template <int count>
void runPairSections (const BiquadPair* coeffs, BiquadPairState* states, double* x0, double* x1, int numSamples) noexcept
{
    BiquadPairState s[count];
    for (int k = 0; k < count; ++k)
        s[k] = states[k];
    for (int i = 0; i < numSamples; ++i)
    {
        double x[2] = { x0[i], x1[i] };
        for (int k = 0; k < count; ++k)
        {
            double y[2];
            s[k].process (coeffs[k], x, y);
            x[0] = y[0];
            x[1] = y[1];
        }
        x0[i] = x[0];
        x1[i] = x[1];
    }
    for (int k = 0; k < count; ++k)
        states[k] = s[k];
}
} // namespace

void Eq::SectionRun::run (double* x0, double* x1, int numSamples) noexcept
{
    for (int k = 0; k < count; k += kSectionsPerPass)
    {
        switch (std::min (kSectionsPerPass, count - k))
        {
            case 1: runPairSections<1> (coeffs + k, states + k, x0, x1, numSamples); break;
            case 2: runPairSections<2> (coeffs + k, states + k, x0, x1, numSamples); break;
            case 3: runPairSections<3> (coeffs + k, states + k, x0, x1, numSamples); break;
            case 4: runPairSections<4> (coeffs + k, states + k, x0, x1, numSamples); break;
            default: break;
        }
    }
    for (int k = 0; k < count; ++k)
        for (int ch = 0; ch < 2; ++ch)
            *homes[k][ch] = { states[k].s1[ch], states[k].s2[ch] };
    unused.reset ();
    count = 0;
}

void Eq::addCut (SectionRun& run, CutFilter& cut) noexcept
{
    for (int k = 0; k < cut.numSections; ++k)
        run.add (cut.sections[(size_t)k], &cut.state[(size_t)k][0], cut.sections[(size_t)k], &cut.state[(size_t)k][1]);
}

void Eq::runFadingCut (SectionRun& run, CutFilter& cut, double* x0, double* x1, int numSamples) noexcept
{
    run.run (x0, x1, numSamples);
    double* channels[2] = { x0, x1 };
    double dryBoth[2][kControlBlock];
    for (int ch = 0; ch < 2; ++ch)
        std::copy (channels[ch], channels[ch] + numSamples, dryBoth[ch]);

    addCut (run, cut);
    run.run (x0, x1, numSamples);

    // The amount ramps linearly across the control block instead of stepping at its
    // start, so switching a cut filter makes no zipper.
    const double a0 = cut.previousAmount, a1 = cut.amount.current;
    for (int ch = 0; ch < 2; ++ch)
    {
        double* x = channels[ch];
        const double* dry = dryBoth[ch];
        for (int i = 0; i < numSamples; ++i)
        {
            const double a = a0 + (a1 - a0) * (double)(groupPosition + i + 1) / kControlBlock;
            x[i] = (x[i] - dry[i]) * a + dry[i];
        }
    }
}

void Eq::writeReadout () noexcept
{
    // Magnitudes are compared, so bands at -6 and +4 dB read as 6; with no active band the readout
    // is 0.
    double largest = 0.0;
    for (const auto& band : bands)
        if (band.active)
            largest = std::max (largest, std::abs (band.gainDb.current));
    readout.store ((float)largest, std::memory_order_relaxed);
}

double Eq::responseDb (const EqSettings& s, double freqHz, double fs, ChannelMode listener) noexcept
{
    // Keeps the evaluation just below half the sample rate: at 48 kHz, a request for 30 kHz is
    // answered for 23952 Hz.
    const double w = 2.0 * kPi * std::min (freqHz, 0.499 * fs) / fs;
    // The floor limits one section to -300 dB, so a zero of the response, such as a high-pass at 0
    // Hz, does not give minus infinity.
    const auto powerDb = [w] (const Biquad& h) { return 10.0 * std::log10 (std::max (1.0e-30, biquadPower (h, w))); };

    struct BandValues
    {
        float f, g, q;
        int ms;
    };
    const BandValues values[kNumBands] = { { s.eq_ls_f, s.eq_ls_g, s.eq_ls_q, s.eq_ls_ms },
        { s.eq_b1_f, s.eq_b1_g, s.eq_b1_q, s.eq_b1_ms }, { s.eq_b2_f, s.eq_b2_g, s.eq_b2_q, s.eq_b2_ms },
        { s.eq_b3_f, s.eq_b3_g, s.eq_b3_q, s.eq_b3_ms }, { s.eq_hs_f, s.eq_hs_g, s.eq_hs_q, s.eq_hs_ms } };
    // The filters run in series, so their gains multiply and their dB values add.
    double db = 0.0;
    for (int i = 0; i < kNumBands; ++i)
    {
        const BandValues& v = values[i];
        // A mid listener does not hear side bands, and the side does not hear mid bands; stereo
        // bands count for both.
        const int notHeard = listener == sideChannel ? mid : side;
        if (v.g == 0.0f || v.ms == notHeard)
            continue;
        // The same rounding through the logarithm as the glide path.
        db += powerDb (designToneBand (i, std::exp (logFreqOf (v.f)), v.g, std::exp (logQOf (v.q)), fs));
    }

    // Shared by both cut filters in turn, as each one's sections are summed before the next design
    // overwrites them. A switched-on cut counts in full here, without its fade.
    Biquad sections[kMaxSections];
    if (s.eq_hp_on)
    {
        const int count = designCut (sections, clampSlope (s.eq_hp_sl), true, std::exp (logFreqOf (s.eq_hp_f)), fs);
        for (int k = 0; k < count; ++k)
            db += powerDb (sections[k]);
    }
    if (s.eq_lp_on)
    {
        const int count = designCut (sections, clampSlope (s.eq_lp_sl), false, std::exp (logFreqOf (s.eq_lp_f)), fs);
        for (int k = 0; k < count; ++k)
            db += powerDb (sections[k]);
    }
    return db;
}

} // namespace vl::dsp
