/*
 * Renders a fixed test signal through each DSP module and through the whole chain, reduces the
 * output to a compact trace, and writes, reads and compares such traces. traceMaterial makes the
 * input, runCalls feeds it through in uneven calls and lets the settings change between them, and
 * caseRows gives each render function its name. traceOf and traceMismatch share one layout of
 * values, so they must change together. The signal, the call lengths, the scenes and the window
 * pattern all shape the numbers: a change to any of them calls for new stored traces.
 */
#include "support/ChainTraces.h"

#include "core/ChainOrder.h"
#include "core/ChainRunner.h"
#include "dsp/BusComp.h"
#include "dsp/Clipper.h"
#include "dsp/DynEq.h"
#include "dsp/Eq.h"
#include "dsp/Multiband.h"
#include "dsp/Resonance.h"
#include "dsp/Saturation.h"
#include "dsp/Stereo.h"
#include "dsp/Transient.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iomanip>
#include <sstream>

namespace vl::test
{

namespace
{
constexpr double kPi = 3.14159265358979323846;
// The section limits in traceMaterial and the scene times are absolute seconds within this length;
// a shorter signal would drop the last of them.
constexpr double kSeconds = 2.0;

// Call lengths cycled through: the host's 512 and the odd lengths a module must
// handle the same (a sample, part of a control block, just short of a chunk).
constexpr int kCallLengths[] = { 512, 512, 37, 512, 128, 1, 300, 512, 64, 511, 256, 200 };

// xorshift32: the same numbers on every platform and library.
struct Random
{
    // The seed must not be 0: the shifts and xors would keep it at 0 and next() would return -1
    // for good.
    std::uint32_t state;

    double next() // -1 .. 1
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Dividing by 2^31 maps the 32-bit state to 0 .. 2, and the -1 centres it: a state of
        // 0x80000000 gives 0.
        return state / 2147483648.0 - 1.0;
    }
};

// Paul Kellett's economy pink filter on white noise.
struct Pink
{
    // The filter's coefficients are fixed per sample, not per second, so one seed gives the same
    // sequence at every sample rate, only played faster or slower.
    Random white;
    double b0 = 0.0, b1 = 0.0, b2 = 0.0;

    double next()
    {
        const double w = white.next();
        b0 = 0.99765 * b0 + w * 0.0990460;
        b1 = 0.96300 * b1 + w * 0.2965164;
        b2 = 0.57000 * b2 + w * 1.0526913;
        return 0.25 * (b0 + b1 + b2 + w * 0.1848);
    }
};

// Two seconds: noise with kicks and ringing tones, a sweep louder on the left, silence
// and then noise at -100 dBFS, a loud passage peaking over full scale, side only,
// then mono with snare-like bursts.
StereoSignal traceMaterial (double fs)
{
    const int n = (int) std::lround (kSeconds * fs);
    StereoSignal out { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    // Three generators with different seeds keep left, right and the bursts independent of each
    // other.
    Pink pinkL { { 0x12345678u } }, pinkR { { 0x9abcdef1u } };
    Random white { 0x2468ace1u };
    double sweepPhase = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double t = i / fs;
        // All three are drawn for every sample, even where a section leaves them unused, so
        // editing one section does not shift the noise in the later ones.
        const double pl = pinkL.next(), pr = pinkR.next(), w = white.next();
        const double tk = std::fmod (t, 0.25);
        // The phase in brackets is in cycles. Its slope is 50 + 120 * exp (-tk / 0.03) Hz, since
        // 3.6 / 0.03 = 120, so each kick falls from 170 Hz towards 50 Hz. tk restarts every 0.25
        // s, and the kick with it.
        const double kick = 0.6 * std::exp (-tk / 0.08) * std::sin (2.0 * kPi * (50.0 * tk + 3.6 * (1.0 - std::exp (-tk / 0.03))));
        // The offset of half a period puts the bursts midway between the kicks, at 0.125 s, 0.375
        // s and so on.
        const double ts = std::fmod (t + 0.125, 0.25);
        const double snare = 0.3 * std::exp (-ts / 0.03) * w;
        const double tones = 0.1 * std::sin (2.0 * kPi * 310.0 * t) + 0.05 * std::sin (2.0 * kPi * 2650.0 * t);
        double l = 0.0, r = 0.0;
        if (t < 0.4)
        {
            l = 0.2 * pl + kick + tones;
            r = 0.2 * pr + 0.8 * kick + 0.8 * tones;
        }
        else if (t < 0.7)
        {
            // The phase is summed up sample by sample because the frequency moves: 30 Hz at 0.4 s,
            // about 671 Hz halfway at 0.55 s and 15 kHz at 0.7 s. Putting the current frequency
            // straight into sin (2 pi f t) would give a different, faster sweep.
            sweepPhase += 2.0 * kPi * 30.0 * std::pow (500.0, (t - 0.4) / 0.3) / fs;
            l = 0.5 * std::sin (sweepPhase) + 0.02 * pl;
            r = 0.25 * std::sin (sweepPhase);
        }
        else if (t < 0.8)
        {
            // Exact zeros, so the trace also shows what a module puts out from its own state when
            // nothing comes in.
            l = r = 0.0;
        }
        else if (t < 0.9)
        {
            l = 1.0e-5 * w;
            r = 1.0e-5 * pr;
        }
        else if (t < 1.4)
        {
            const double bass = 0.5 * std::sin (2.0 * kPi * 55.0 * t);
            l = 0.6 * pl + 1.4 * kick + bass + snare;
            r = 0.6 * pr + 1.3 * kick + bass + 0.8 * snare;
        }
        else if (t < 1.7)
        {
            l = 0.3 * std::sin (2.0 * kPi * 440.0 * t) + 0.1 * pl;
            // Opposite channels cancel in the mid, which leaves a mid/side module with a silent
            // mid and all of the signal in the side.
            r = -l;
        }
        else
        {
            const double tb = std::fmod (t, 0.125);
            l = r = 0.15 * pl + 0.5 * std::exp (-tb / 0.01) * w;
        }
        out.left[(size_t) i] = (float) l;
        out.right[(size_t) i] = (float) r;
    }
    return out;
}

// Runs the signal in calls of kCallLengths (at most 512 samples); before each call
// `beforeCall` gets the call's start in seconds, then `process` runs it.
void runCalls (StereoSignal& signal, double fs, const std::function<void (double)>& beforeCall,
               const std::function<void (float*, float*, int)>& process)
{
    const int n = (int) signal.left.size();
    for (int pos = 0, call = 0; pos < n; ++call)
    {
        // The table is started again after its twelve lengths, 3545 samples in all, and the last
        // call is cut to what is left of the signal.
        const int length = std::min (kCallLengths[(size_t) call % std::size (kCallLengths)], n - pos);
        // Settings can change only here, between calls, so a change lands on the first call that
        // starts at or after its time. At 48 kHz a change at 0.8 s is due at sample 38400, but the
        // call running there began at 38028, so it takes effect at 38539. A change to kCallLengths
        // therefore moves the scene changes too.
        beforeCall (pos / fs);
        process (signal.left.data() + pos, signal.right.data() + pos, length);
        pos += length;
    }
}

// Scenes: the settings in force from 0 s, from `second` s and from `third` s.
template <typename Settings>
struct Scenes
{
    Settings first, secondSettings, thirdSettings;
    // By default the second scene begins as the silence gives way to the quiet noise, and the
    // third within the side-only section.
    double second = 0.8, third = 1.5;

    const Settings& at (double t) const { return t < second ? first : (t < third ? secondSettings : thirdSettings); }
};

// Module needs a public settings member, prepare (rate, longest call) and process (left, right,
// count) working in place. Settings is deduced from the scenes, so callers name only the module.
// The module is local, so no state carries over from one render to the next.
template <typename Module, typename Settings>
StereoSignal renderModule (double fs, const Scenes<Settings>& scenes)
{
    Module module;
    // Set before prepare, so that the module is prepared with the first scene's values rather than
    // its defaults.
    module.settings = scenes.first;
    module.prepare (fs, 512);
    StereoSignal signal = traceMaterial (fs);
    runCalls (signal, fs, [&] (double t) { module.settings = scenes.at (t); },
              [&] (float* l, float* r, int n) { module.process (l, r, n); });
    return signal;
}

// A 48 dB/oct high-pass, both shelves, three bells (one on the mid), a 24 dB/oct low-pass.
dsp::EqSettings traceEq()
{
    // Fields not set here keep the defaults of EqSettings, so a changed default changes this
    // render as well.
    dsp::EqSettings s;
    s.eq_hp_on = true;
    s.eq_hp_f = 32.0f;
    s.eq_hp_sl = 3;
    s.eq_ls_g = 2.0f;
    s.eq_b1_f = 220.0f;
    s.eq_b1_g = -2.5f;
    s.eq_b2_ms = 1;
    s.eq_b2_g = 1.0f;
    s.eq_b3_f = 4200.0f;
    s.eq_b3_g = -1.0f;
    s.eq_hs_g = 1.5f;
    s.eq_lp_on = true;
    s.eq_lp_f = 17000.0f;
    s.eq_lp_sl = 2;
    return s;
}

StereoSignal renderEq (double fs)
{
    Scenes<dsp::EqSettings> s { traceEq(), traceEq(), traceEq() };
    s.secondSettings.eq_b1_f = 600.0f;
    s.secondSettings.eq_hs_g = -3.0f;
    s.secondSettings.eq_hp_f = 60.0f;
    s.secondSettings.eq_b3_g = 2.0f;
    s.secondSettings.eq_b3_ms = 2;
    s.secondSettings.eq_ls_g = 0.0f;
    // Copied only after the second scene is complete: the third builds on it, so eq_b1_f stays at
    // 600 and only the fields below differ. The other renders that copy secondSettings work the
    // same way.
    s.thirdSettings = s.secondSettings;
    s.thirdSettings.eq_lp_sl = 1;
    s.thirdSettings.eq_lp_f = 12000.0f;
    s.thirdSettings.eq_hp_sl = 0;
    s.thirdSettings.eq_b2_ms = 0;
    s.thirdSettings.eq_b2_q = 3.0f;
    return renderModule<dsp::Eq> (fs, s);
}

dsp::DynEqSettings typicalDynEq()
{
    dsp::DynEqSettings s;
    for (auto& band : s.bands)
    {
        band.on = true;
        band.thr = -40.0f;
    }
    s.bands[0].type = dsp::dynLowShelf;
    s.bands[0].f = 90.0f;
    s.bands[1].f = 320.0f;
    s.bands[1].ms = 1;
    s.bands[2].f = 3500.0f;
    s.bands[3].type = dsp::dynHighShelf;
    s.bands[3].f = 9000.0f;
    return s;
}

StereoSignal renderDynEq (double fs)
{
    Scenes<dsp::DynEqSettings> s { typicalDynEq(), typicalDynEq(), typicalDynEq() };
    for (auto& band : s.secondSettings.bands)
        band.thr = -20.0f;
    s.secondSettings.bands[1].f = 500.0f;
    s.secondSettings.bands[1].q = 3.0f;
    s.secondSettings.bands[2].rng = 3.0f;
    s.secondSettings.bands[3].ms = 2;
    // The third scene copies this, so the band goes off while the signal runs and stays off to the
    // end.
    s.secondSettings.bands[0].on = false;
    s.thirdSettings = s.secondSettings;
    s.thirdSettings.bands[2].att = 2.0f;
    s.thirdSettings.bands[2].rel = 40.0f;
    s.thirdSettings.bands[3].type = dsp::dynBell;
    s.thirdSettings.bands[1].ms = 0;
    return renderModule<dsp::DynEq> (fs, s);
}

StereoSignal renderResonance (double fs)
{
    dsp::ResonanceSettings a;
    a.rs_depth = 6.0f;
    Scenes<dsp::ResonanceSettings> s { a, a, a };
    s.secondSettings.rs_ms = 1;
    s.secondSettings.rs_depth = 9.0f;
    s.secondSettings.rs_sharp = 70.0f;
    s.secondSettings.rs_speed = 80.0f;
    s.thirdSettings = s.secondSettings;
    s.thirdSettings.delta = true;
    s.thirdSettings.rs_lo = 100.0f;
    s.thirdSettings.rs_sel = 20.0f;
    // Later than the default 1.5 s, so the third scene starts in the mono section and the second
    // covers the whole side-only section.
    s.third = 1.75;
    return renderModule<dsp::Resonance> (fs, s);
}

StereoSignal renderBusComp (double fs)
{
    dsp::BusCompSettings a;
    a.bc_thr = -20.0f;
    a.bc_mk = 3.0f;
    Scenes<dsp::BusCompSettings> s { a, a, a };
    s.secondSettings.bc_thr = -26.0f;
    s.secondSettings.bc_rat = 4.0f;
    s.secondSettings.bc_relmode = 0;
    s.secondSettings.bc_rel = 150.0f;
    s.secondSettings.bc_knee = 2;
    s.secondSettings.bc_mix = 60.0f;
    s.thirdSettings = s.secondSettings;
    s.thirdSettings.bc_sc = 20.0f;
    s.thirdSettings.bc_rng = 6.0f;
    s.thirdSettings.bc_relmode = 4;
    s.thirdSettings.bc_knee = 0;
    return renderModule<dsp::BusComp> (fs, s);
}

StereoSignal renderMultiband (double fs)
{
    dsp::MultibandSettings a;
    a.low.thr = -24.0f;
    a.mid.thr = -28.0f;
    a.high.thr = -30.0f;
    a.high.rat = 3.0f;
    a.mid.g = 1.0f;
    Scenes<dsp::MultibandSettings> s { a, a, a };
    s.secondSettings.mb_x1 = 300.0f;
    s.secondSettings.mb_x2 = 3000.0f;
    s.secondSettings.high.rat = 4.0f;
    s.secondSettings.low.g = -2.0f;
    s.secondSettings.mid.att = 5.0f;
    s.thirdSettings = s.secondSettings;
    s.thirdSettings.low.rat = 1.0f;
    s.thirdSettings.high.rel = 30.0f;
    // mb_x2 stays at 3000 from the second scene, so the two values move close together, from 300
    // and 3000 to 2000 and 3000.
    s.thirdSettings.mb_x1 = 2000.0f;
    return renderModule<dsp::Multiband> (fs, s);
}

StereoSignal renderTransient (double fs)
{
    // The values are positional and all of them floats, so swapping two would still compile and
    // just render something else. The same goes for the stereo and clipper settings below.
    const dsp::TransientSettings a { 150.0f, 30.0f, -15.0f, 20.0f, 0.0f };
    const dsp::TransientSettings b { 250.0f, -40.0f, 0.0f, -20.0f, 50.0f };
    const dsp::TransientSettings c { 90.0f, 100.0f, 60.0f, 0.0f, -100.0f };
    return renderModule<dsp::Transient> (fs, Scenes<dsp::TransientSettings> { a, b, c });
}

StereoSignal renderSaturation (double fs)
{
    const dsp::SaturationSettings a { dsp::tape, 6.0f, 20.0f, 60.0f, 100.0f, 0.0f };
    const dsp::SaturationSettings b { dsp::tube, 12.0f, -50.0f, 120.0f, 60.0f, -2.0f };
    const dsp::SaturationSettings c { dsp::transformer, 9.0f, 0.0f, 20.0f, 100.0f, 1.0f };
    // The two extra numbers replace the default scene times: the second scene starts with the
    // silence at 0.7 s, the third with the side-only section at 1.4 s.
    return renderModule<dsp::Saturation> (fs, Scenes<dsp::SaturationSettings> { a, b, c, 0.7, 1.4 });
}

StereoSignal renderStereo (double fs)
{
    const dsp::StereoSettings a { 120.0f, 250.0f, 3000.0f, 80.0f, 100.0f, 120.0f, 5.0f };
    const dsp::StereoSettings b { 60.0f, 400.0f, 5000.0f, 50.0f, 130.0f, 150.0f, -20.0f };
    const dsp::StereoSettings c { 20.0f, 4000.0f, 5000.0f, 0.0f, 0.0f, 0.0f, 100.0f };
    return renderModule<dsp::Stereo> (fs, Scenes<dsp::StereoSettings> { a, b, c });
}

StereoSignal renderClipper (double fs)
{
    const dsp::ClipperSettings a { -1.0f, 50.0f, 3.0f };
    const dsp::ClipperSettings b { -3.0f, 20.0f, 6.0f };
    const dsp::ClipperSettings c { -0.5f, 0.0f, 0.0f };
    return renderModule<dsp::Clipper> (fs, Scenes<dsp::ClipperSettings> { a, b, c });
}

// All nine modules through the chain runner in the default order, at the settings
// of the whole-chain benchmark; the transient shaper goes off at 1.2 s and on
// again at 1.5 s, and a few settings change at 1.0 s.
StereoSignal renderChain (double fs)
{
    dsp::Eq eq;
    dsp::DynEq dynEq;
    dsp::Resonance resonance;
    dsp::BusComp busComp;
    dsp::Multiband multiband;
    dsp::Transient transient;
    dsp::Saturation saturation;
    dsp::Stereo stereo;
    dsp::Clipper clipper;

    eq.settings.eq_hp_on = true;
    eq.settings.eq_ls_g = 1.5f;
    eq.settings.eq_b2_g = -2.0f;
    eq.settings.eq_hs_g = 2.0f;
    dynEq.settings.bands[0].on = true;
    dynEq.settings.bands[1].on = true;
    resonance.settings.rs_depth = 5.0f;
    busComp.settings.bc_thr = -22.0f;
    multiband.settings.low.thr = -26.0f;
    multiband.settings.mid.thr = -28.0f;
    multiband.settings.high.thr = -30.0f;
    transient.settings.tr_la = 20.0f;
    transient.settings.tr_ha = 10.0f;
    saturation.settings.sa_drive = 4.0f;
    saturation.settings.sa_mix = 40.0f;
    stereo.settings.st_wh = 115.0f;
    clipper.settings.cl_drive = 3.0f;

    // The runner is given the addresses of the modules above; they are declared before it and so
    // outlive it.
    ChainRunner runner ({ &eq, &dynEq, &resonance, &busComp, &multiband, &transient, &saturation, &stereo, &clipper });
    std::array<bool, kNumModules> enabled;
    enabled.fill (true);
    const std::atomic<uint64_t> order { packOrder (defaultChainOrder()) };
    runner.prepare (fs, order.load(), enabled);

    StereoSignal signal = traceMaterial (fs);
    runCalls (
        signal, fs,
        [&] (double t)
        {
            // The process lambda captures enabled by reference, and runCalls calls this one first,
            // so each call runs with the flags set for its own start.
            enabled[kTransient] = t < 1.2 || t >= 1.5;
            if (t >= 1.0)
            {
                // From 1.0 s on these lines run before every call but store the same values, so
                // only the first time changes anything.
                busComp.settings.bc_thr = -28.0f;
                saturation.settings.sa_drive = 8.0f;
                stereo.settings.st_wh = 90.0f;
                eq.settings.eq_b2_f = 2000.0f;
            }
        },
        [&] (float* l, float* r, int n) { runner.process (l, r, n, enabled, order); });
    return signal;
}

struct CaseRow
{
    std::string name;
    // A plain function pointer is enough, as each render function takes only the sample rate and
    // builds its own modules and settings.
    StereoSignal (*render) (double fs);
};

// The one list of cases: traceCaseNames and renderTraceCase both read it, so a new case needs only
// a render function and a row here. The names must be unique, as the lookup takes the first match.
const std::vector<CaseRow>& caseRows()
{
    static const std::vector<CaseRow> rows = {
        { "eq", renderEq },           { "dyneq", renderDynEq },         { "resonance", renderResonance },
        { "buscomp", renderBusComp }, { "multiband", renderMultiband }, { "transient", renderTransient },
        { "saturation", renderSaturation }, { "stereo", renderStereo }, { "clipper", renderClipper },
        { "chain", renderChain },
    };
    return rows;
}

// The sign of sample i in a window sum: a fixed pseudo-random pattern.
double windowSign (int i)
{
    // The unsigned product wraps modulo 2^32, which is well defined, and the sign is then bit 0
    // xor bit 15 of it. Sample 0 gives -1 and sample 1 gives +1. A plain sum would see little more
    // than the window's offset from zero, so changes that average out would go unnoticed.
    std::uint32_t h = (std::uint32_t) i * 2654435761u;
    h ^= h >> 15;
    return (h & 1u) != 0 ? 1.0 : -1.0;
}

// Per window: the sample at this offset, then the signed sum.
int windowOffset (int window)
{
    // The step of 37 moves the kept sample from window to window, so that a fault repeating with
    // the window length is not always missed. The result stays in 0 .. kTraceWindow - 1.
    return (window * 37) % kTraceWindow;
}

constexpr std::uint32_t kMagic = 0x56544331u; // "VTC1"
} // namespace

const std::vector<std::string>& traceCaseNames()
{
    static const std::vector<std::string> names = []
    {
        std::vector<std::string> n;
        for (const auto& row : caseRows())
            n.push_back (row.name);
        return n;
    }();
    return names;
}

StereoSignal renderTraceCase (const std::string& name, double sampleRate)
{
    for (const auto& row : caseRows())
        if (row.name == name)
            return row.render (sampleRate);
    // An unknown name gives an empty signal, whose trace has 0 frames and so fails the length
    // check in traceMismatch against any real trace.
    return {};
}

Trace traceOf (const StereoSignal& output, double sampleRate)
{
    Trace trace;
    trace.sampleRate = sampleRate;
    trace.frames = (int) output.left.size();
    const std::vector<float>* channels[2] = { &output.left, &output.right };
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto& x = *channels[ch];
        auto& v = trace.values[ch];
        // A signal shorter than kTraceHead is kept whole and gets no window values.
        const int head = std::min (kTraceHead, trace.frames);
        v.assign (x.begin(), x.begin() + head);
        // Only full windows count: a rest shorter than kTraceWindow at the end adds no values,
        // though trace.frames includes it. Each channel thus holds head + 2 * ((frames - head) /
        // kTraceWindow) values.
        for (int start = head, window = 0; start + kTraceWindow <= trace.frames; start += kTraceWindow, ++window)
        {
            v.push_back (x[(size_t) (start + windowOffset (window))]);
            double sum = 0.0;
            // i is the position in the whole signal, not in the window, so the sign pattern
            // differs between windows.
            for (int i = start; i < start + kTraceWindow; ++i)
                sum += windowSign (i) * x[(size_t) i];
            v.push_back ((float) sum);
        }
    }
    return trace;
}

bool writeTrace (const Trace& trace, const std::string& path)
{
    std::ofstream file (path, std::ios::binary);
    // Four 32-bit words in the machine's own byte order: magic, rate in whole Hz, frames, values
    // per channel. One count serves both channels, which traceOf makes equally long. The floats
    // follow, left and then right.
    const std::uint32_t header[4] = { kMagic, (std::uint32_t) std::lround (trace.sampleRate), (std::uint32_t) trace.frames,
                                      (std::uint32_t) trace.values[0].size() };
    file.write (reinterpret_cast<const char*> (header), sizeof (header));
    for (const auto& v : trace.values)
        file.write (reinterpret_cast<const char*> (v.data()), (std::streamsize) (v.size() * sizeof (float)));
    // A file that could not be opened also ends here as false, since writes to a failed stream do
    // nothing.
    return (bool) file;
}

bool readTrace (Trace& trace, const std::string& path)
{
    std::ifstream file (path, std::ios::binary);
    std::uint32_t header[4] = {};
    // A short header, a missing file or a wrong magic leaves the trace untouched; if the values
    // run short further down, it is left partly filled, so use it only after true.
    if (! file.read (reinterpret_cast<char*> (header), sizeof (header)) || header[0] != kMagic)
        return false;
    trace.sampleRate = header[1];
    trace.frames = (int) header[2];
    for (auto& v : trace.values)
    {
        v.resize (header[3]);
        if (! file.read (reinterpret_cast<char*> (v.data()), (std::streamsize) (v.size() * sizeof (float))))
            return false;
    }
    return true;
}

std::string traceMismatch (const Trace& expected, const Trace& actual)
{
    std::ostringstream out;
    // Nine significant digits are enough to tell any two different floats apart.
    out << std::setprecision (9);
    // Checked first, because the loop below indexes both traces with the size of the expected one.
    if (expected.frames != actual.frames || expected.values[0].size() != actual.values[0].size())
    {
        out << "length " << actual.frames << " frames, the trace has " << expected.frames;
        return out.str();
    }
    constexpr double sampleTolerance = 1.0e-6;
    // Differences of up to 1e-6 that vary from sample to sample add up like noise over
    // a signed sum: four times the typical sum of such differences.
    const double sumTolerance = 4.0 * sampleTolerance * std::sqrt ((double) kTraceWindow);
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto& e = expected.values[ch];
        const auto& a = actual.values[ch];
        for (size_t i = 0; i < e.size(); ++i)
        {
            const bool isHead = i < (size_t) kTraceHead;
            // After the head, values alternate as traceOf pushed them: even positions are samples,
            // odd ones sums. Testing isHead first keeps the unsigned subtraction from wrapping.
            const bool isSum = ! isHead && (i - kTraceHead) % 2 == 1;
            const double tolerance = isSum ? sumTolerance : sampleTolerance;
            const double difference = std::abs ((double) a[i] - (double) e[i]);
            // Written as a negated <= so that a NaN, for which every comparison is false, counts
            // as a mismatch.
            if (! (difference <= tolerance))
            {
                // Two values belong to each window: the value at kTraceHead + 5 has 5 / 2 = 2, so
                // it lies in the window that starts at kTraceHead + 2 * kTraceWindow. For a
                // window's single sample this too is the window's start, not the sample's own
                // place.
                const int frame = isHead ? (int) i : kTraceHead + (int) ((i - kTraceHead) / 2) * kTraceWindow;
                out << "channel " << ch << (isHead ? ", sample " : isSum ? ", signed sum of the window at sample " : ", a sample of the window at ")
                    << frame << " (" << frame / expected.sampleRate << " s): " << a[i] << " against " << e[i]
                    << " (off by " << difference << ", tolerance " << tolerance << ")";
                // Only the first mismatch is reported, so one on the right channel shows only when
                // the whole left channel agrees.
                return out.str();
            }
        }
    }
    return {};
}

std::string traceFileName (const std::string& caseName, double sampleRate)
{
    // Rounding to whole Hz keeps decimals out of the name: "eq" at 48000.0 gives "eq-48000.trace".
    return caseName + "-" + std::to_string ((int) std::lround (sampleRate)) + ".trace";
}

} // namespace vl::test
