/*
 * Answers, for a module number, whether it is switched on, whether it runs, and what its strip
 * says. The answers come from the parameters and the readout passed in, with no state kept. An
 * unknown number counts as off, yet still gets a plain decibel text.
 */
#include "ui/StripSummary.h"

#include "core/ChainOrder.h"

namespace vl::ui
{

namespace
{
juce::String decibels (float x) { return juce::String (x, 1) + " dB"; }
} // namespace

bool moduleSwitchedOn (int module, const ParamSet& p)
{
    switch (module)
    {
        case kEq: return p.eq_on;
        case kDynEq: return p.de_on;
        case kResonance: return p.rs_on;
        case kBusComp: return p.bc_on;
        case kMultiband: return p.mb_on;
        case kTransient: return p.tr_on;
        case kSaturation: return p.sa_on;
        case kStereo: return p.st_on;
        case kClipper: return p.cl_on;
        default: return false;
    }
}

bool moduleRuns (int module, const ParamSet& p)
{
    return moduleSwitchedOn (module, p) && (module != kClipper || p.mode == 1);
}

juce::String stripSummary (int module, float x, const ParamSet& p)
{
    switch (module)
    {
        case kEq: return p.eq_hp_on ? "HP " + formatFrequency (p.eq_hp_f) : juce::String ("flat");
        case kTransient: return (x > 0.05f ? "+" : "") + decibels (x);
        case kSaturation: return decibels (x) + " drive";
        case kStereo: return p.st_mono > 20.5f ? "mono < " + formatFrequency (p.st_mono) : juce::String ("full");
        // Values that would round to zero are written out, so -0.04 does not show a minus sign.
        default: return std::abs (x) < 0.05f ? juce::String ("0.0 dB") : decibels (x);
    }
}

} // namespace vl::ui
