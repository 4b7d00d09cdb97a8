/*
 * Turns parameter values and live readouts into the words shown on the module pages. Functions
 * here keep no state and build their text afresh on each call. Most read the ParamSet directly;
 * the dynamic EQ, multiband and bus comp release texts first pass it through fillSettings and
 * print from the module's own settings struct. A module number outside the table gives an empty
 * name, while band, node, type and slope indices are clamped to the nearest entry.
 */
#include "ui/ScreenTexts.h"

#include "builder/NoteFormat.h"
#include "core/ModuleSettingsFromParams.h"
#include "core/ParamTable.h"
#include "dsp/BusComp.h"

namespace vl::ui
{

namespace
{
// Compared with "at or below", so 20.0 and 20.5 both count as off.
constexpr float kOffHz = 20.5f; // the lowest setting of a frequency that can be off
constexpr int kSlopeDbPerOctave[] = { 6, 12, 24, 48 };

// `slope` is an index into the slope table, not decibels: 2 prints "24 dB/oct". The name brings
// its own trailing spaces, which keep the values in one column.
juce::String cutLine (const char* name, bool on, float hz, int slope)
{
    if (! on)
        return juce::String (name) + "off";
    return juce::String (name) + formatFrequency (hz) + "  " + juce::String (kSlopeDbPerOctave[juce::jlimit (0, 3, slope)])
           + " dB/oct";
}

juce::String shelfLine (const char* name, float hz, float gainDb)
{
    return juce::String (name) + formatFrequency (hz) + "  " + notes::signedDb (gainDb);
}

juce::String bellLine (const char* name, float hz, float gainDb, float q)
{
    return shelfLine (name, hz, gainDb) + "  Q " + juce::String (q, 2);
}

// Returns a reference into `s`, so the settings must outlive its use.
const dsp::MultibandBandSettings& multibandBand (const dsp::MultibandSettings& s, int band)
{
    return band <= 0 ? s.low : band == 1 ? s.mid : s.high;
}

// A transient amount: the whole number (fraction cut off), "+" above 0.5.
juce::String transientAmount (float percent)
{
    // The cast cuts towards zero on both sides: 12.9 gives "+12 %" and -12.9 gives "-12 %".
    return (percent > 0.5f ? "+" : "") + juce::String ((int) percent) + " %";
}
} // namespace

juce::String moduleScreenName (int module)
{
    static const char* const names[] = { "EQ", "DYNAMIC EQ", "RESONANCE", "BUS COMP", "MULTIBAND",
                                         "TRANSIENT", "SATURATION", "STEREO", "CLIPPER" };
    // The bound must match the length of the table; a module added to one needs the other changed
    // too.
    return module >= 0 && module < 9 ? names[module] : "";
}

juce::String oneDecimal (double v) { return juce::String (v, 1); }
juce::String wholeNumber (double v) { return juce::String (juce::roundToInt (v)); }
juce::String hzOrOff (float hz) { return hz <= kOffHz ? juce::String ("off") : formatFrequency (hz); }

// The order, from HP to LP, is the same as the node numbers 0 to 6 in eqNodeStatus.
juce::StringArray eqValueLines (const ParamSet& p)
{
    return { cutLine ("HP  ", p.eq_hp_on, p.eq_hp_f, p.eq_hp_sl),
             shelfLine ("LS  ", p.eq_ls_f, p.eq_ls_g),
             bellLine ("1   ", p.eq_b1_f, p.eq_b1_g, p.eq_b1_q),
             bellLine ("2   ", p.eq_b2_f, p.eq_b2_g, p.eq_b2_q),
             bellLine ("3   ", p.eq_b3_f, p.eq_b3_g, p.eq_b3_q),
             shelfLine ("HS  ", p.eq_hs_f, p.eq_hs_g),
             cutLine ("LP  ", p.eq_lp_on, p.eq_lp_f, p.eq_lp_sl) };
}

juce::String eqNodeStatus (const ParamSet& p, int node)
{
    const float hz[] = { p.eq_hp_f, p.eq_ls_f, p.eq_b1_f, p.eq_b2_f, p.eq_b3_f, p.eq_hs_f, p.eq_lp_f };
    // The zeros for HP and LP only keep both arrays aligned by node; toneBand stops them from
    // being printed. Node 3, for example, reads bell 2 from both.
    const float gainDb[] = { 0.0f, p.eq_ls_g, p.eq_b1_g, p.eq_b2_g, p.eq_b3_g, p.eq_hs_g, 0.0f };
    const int i = juce::jlimit (0, 6, node);
    const bool toneBand = i >= 1 && i <= 5;
    return formatFrequency (hz[i]) + (toneBand ? "   " + notes::signedDb (gainDb[i]) : juce::String());
}

juce::StringArray dynEqValueLines (const ParamSet& p)
{
    static const char* const types[] = { "bell", "low shelf", "high shelf" };
    dsp::DynEqSettings s;
    fillSettings (p, s);
    juce::StringArray lines;
    for (int b = 0; b < 4; ++b)
    {
        const auto& band = s.bands[(size_t) b];
        auto line = juce::String (b + 1) + "  ";
        // A band that is off still gets its line, so the list has four entries and entry b belongs
        // to band b.
        if (! band.on)
            line << "off";
        else
            line << types[juce::jlimit (0, 2, band.type)] << " " << formatFrequency (band.f) << "  thr "
                 << oneDecimal (band.thr) << "  range " << notes::signedDb (band.rng);
        lines.add (line);
    }
    return lines;
}

juce::String dynEqNodeStatus (const ParamSet& p, int band)
{
    dsp::DynEqSettings s;
    fillSettings (p, s);
    const auto& b = s.bands[(size_t) juce::jlimit (0, 3, band)];
    // Does not look at the band's on switch, so a node shows its values even while the band is
    // off.
    return formatFrequency (b.f) + "   range " + notes::signedDb (b.rng);
}

juce::String resonanceSubtitle (bool delta, int latencySamples, double sampleRate)
{
    if (delta)
        return "DELTA: playing only what is removed";
    // Samples to milliseconds: 960 samples at 48000 Hz give "20.0 ms". The sample rate must not be
    // zero.
    return "spectral, " + oneDecimal (latencySamples * 1000.0 / sampleRate) + " ms look-ahead";
}

juce::String resonanceValueLine (const ParamSet& p, float largestReductionDb)
{
    // The reduction is negated for display: 4.2 reads "now -4.2 dB".
    return "now " + oneDecimal (-largestReductionDb) + " dB  /  depth " + oneDecimal (p.rs_depth) + " dB  /  "
           + formatFrequency (p.rs_lo) + " to " + formatFrequency (p.rs_hi);
}

juce::String busCompReleaseText (const ParamSet& p, double bpm)
{
    // Mode 1 has no fixed time to print, so it returns before any settings are filled.
    if (p.bc_relmode == 1)
        return "auto release";
    dsp::BusCompSettings s;
    fillSettings (p, s);
    // The time comes from the compressor's own function rather than a copy of its formula, so the
    // text cannot drift from it. Modes from 2 up also name the tempo.
    auto text = "release " + wholeNumber (dsp::BusComp::releaseTimeMs (s, bpm)) + " ms";
    if (p.bc_relmode >= 2)
        text << " at " << wholeNumber (bpm) << " BPM";
    return text;
}

juce::String busCompReadingLine (float readoutDb, float averageDb, float maximumDb)
{
    // Only the current reading is negated; average and maximum are printed with the sign they
    // arrive with.
    return "now " + oneDecimal (-readoutDb) + " dB   average " + oneDecimal (averageDb) + " dB   max "
           + oneDecimal (maximumDb) + " dB  (last 4 s)";
}

juce::String busCompSettingsLine (const ParamSet& p, double bpm)
{
    return oneDecimal (p.bc_rat) + ":1   attack " + oneDecimal (p.bc_att) + " ms   " + busCompReleaseText (p, bpm)
           + "   SC HP " + hzOrOff (p.bc_sc) + "   mix " + wholeNumber (p.bc_mix) + " %";
}

juce::String multibandBandName (int band)
{
    static const char* const names[] = { "LOW", "MID", "HIGH" };
    return names[juce::jlimit (0, 2, band)];
}

juce::String multibandColumnCaption (float ratio, float reductionDb)
{
    // At a ratio of 1 the reduction is left out. Above that, a ratio of 2 with 3 dB gives "2.0:1
    // -3.0 dB".
    if (ratio <= 1.001f)
        return "1:1";
    return oneDecimal (ratio) + ":1  " + oneDecimal (-reductionDb) + " dB";
}

juce::String multibandValueLine (const ParamSet& p, int band)
{
    dsp::MultibandSettings s;
    fillSettings (p, s);
    const auto& b = multibandBand (s, band);
    // Padding to five characters lets LOW, MID and HIGH lines start their values in the same
    // column.
    return multibandBandName (band).paddedRight (' ', 5) + " thr " + oneDecimal (b.thr) + "  " + oneDecimal (b.rat)
           + ":1  att " + oneDecimal (b.att) + " ms  rel " + wholeNumber (b.rel) + " ms  gain " + notes::signedDb (b.g);
}

juce::String transientSubtitle (const ParamSet& p)
{
    // The look-ahead is fixed text and does not follow the module; only the split frequency is
    // read.
    return "split at " + formatFrequency (p.tr_x) + ", 1.5 ms look-ahead";
}

juce::String transientValueLine (const ParamSet& p)
{
    return "low attack " + transientAmount (p.tr_la) + "   low sustain " + transientAmount (p.tr_ls)
           + "   high attack " + transientAmount (p.tr_ha) + "   high sustain " + transientAmount (p.tr_hs);
}

juce::String saturationSubtitle (const ParamSet& p)
{
    static const char* const types[] = { "TAPE", "TUBE", "TRANSFORMER" };
    return juce::String (types[juce::jlimit (0, 2, p.sa_type)]) + ", 4x oversampled, level-matched";
}

juce::String saturationValueLine (const ParamSet& p)
{
    // At or below kOffHz there is no lower limit to name, so the text says "full band".
    const auto clean = p.sa_x <= kOffHz ? juce::String ("full band") : "clean below " + formatFrequency (p.sa_x);
    return "drive " + notes::signedDb (p.sa_drive) + "   tone " + wholeNumber (p.sa_tone) + " %   " + clean + "   mix "
           + wholeNumber (p.sa_mix) + " %";
}

juce::String stereoSubtitle (const ParamSet& p)
{
    return "mono below " + hzOrOff (p.st_mono);
}

juce::String stereoValueLine (const ParamSet& p, float correlation)
{
    return "correlation " + juce::String (correlation, 2) + "   width low " + wholeNumber (p.st_wl) + " %  mid "
           + wholeNumber (p.st_wm) + " %  high " + wholeNumber (p.st_wh) + " %";
}

juce::String clipperSubtitle (const ParamSet& p)
{
    // The oversampling factor is fixed text, as in saturationSubtitle; only the ceiling follows a
    // parameter.
    return "4x oversampled soft clip, ceiling " + oneDecimal (p.cl_ceil) + " dBFS";
}

} // namespace vl::ui
