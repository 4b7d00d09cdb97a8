/*
 * Renders a capture offline through a full set of processing modules and measures the result.
 * Settings are copied from the parameter set into fresh modules, which then rewrite the same two
 * channel buffers in turn, in blocks of up to 512 samples. Each call builds its own modules and
 * meters, so no state carries over between runs. Compressor averages are read after the last
 * module and before the output gain, the levels after it.
 */
#include "builder/ChainRun.h"

#include "core/LoudnessMeter.h"
#include "core/ModuleSettingsFromParams.h"
#include "core/TruePeakMeter.h"
#include "dsp/BusComp.h"
#include "dsp/Clipper.h"
#include "dsp/DynEq.h"
#include "dsp/Eq.h"
#include "dsp/Multiband.h"
#include "dsp/Resonance.h"
#include "dsp/Saturation.h"
#include "dsp/Stereo.h"
#include "dsp/Transient.h"

#include <cmath>
#include <memory>

namespace vl::test
{

namespace
{
template <typename M> std::unique_ptr<M> makeLoaded (const ParamSet& v)
{
    auto m = std::make_unique<M> ();
    fillSettings (v, m->settings);
    return m;
}
} // namespace

ChainRun runChain (const ParamSet& v, const ListenRequest& in)
{
    ChainRun run;
    run.left = in.left;
    run.right = in.right;
    const int n = (int)run.left.size ();

    auto bus = makeLoaded<dsp::BusComp> (v);
    bus->settings.bpm = in.hostBpm;
    std::vector<std::unique_ptr<dsp::Module>> modules;
    modules.push_back (makeLoaded<dsp::Eq> (v));
    modules.push_back (makeLoaded<dsp::DynEq> (v));
    modules.push_back (makeLoaded<dsp::Resonance> (v));
    // Taken before the move empties `bus`; the vector then owns the module, whose heap address
    // stays valid as the vector grows.
    dsp::BusComp* busPtr = bus.get ();
    modules.push_back (std::move (bus));
    auto multiband = makeLoaded<dsp::Multiband> (v);
    dsp::Multiband* multibandPtr = multiband.get ();
    modules.push_back (std::move (multiband));
    modules.push_back (makeLoaded<dsp::Transient> (v));
    modules.push_back (makeLoaded<dsp::Saturation> (v));
    modules.push_back (makeLoaded<dsp::Stereo> (v));
    modules.push_back (makeLoaded<dsp::Clipper> (v));

    // `m` is both the module number for `isModuleOn` and the index in `modules`, so the order of
    // the pushes above must match that numbering.
    for (int m = 0; m < 9; ++m)
    {
        if (!isModuleOn (v, m))
            continue;
        auto& module = *modules[(size_t)m];
        module.prepare (in.sampleRate, 512);
        const int latency = module.getLatency ();
        // Silence appended to the end pushes the delayed tail out. With n = 1000 and a latency of
        // 100, the blocks are 512, 512 and 76 samples; dropping the first 100 leaves 1000 again,
        // aligned with the input.
        run.left.resize ((size_t)(n + latency), 0.0f);
        run.right.resize ((size_t)(n + latency), 0.0f);
        for (int start = 0; start < n + latency; start += 512)
            module.process (run.left.data () + start, run.right.data () + start, std::min (512, n + latency - start));
        run.left.erase (run.left.begin (), run.left.begin () + latency);
        run.right.erase (run.right.begin (), run.right.begin () + latency);
    }
    if (v.bc_on)
        run.busAverageDb = busPtr->averageReduction ();
    if (v.mb_on)
        for (int b = 0; b < 3; ++b)
            run.bandAverageDb[(size_t)b] = multibandPtr->averageReduction (b);

    const float gain = std::pow (10.0f, v.out / 20.0f);
    for (int i = 0; i < n; ++i)
    {
        run.left[(size_t)i] *= gain;
        run.right[(size_t)i] *= gain;
    }

    // The first 0.5 s only warms the meters up, as in the builder's own renders:
    // the compressors start from rest there, unlike in a running chain.
    TruePeakMeter peak;
    auto loudness = std::make_unique<LoudnessMeter> ();
    loudness->prepare (in.sampleRate);
    // Captures under 2 s give up a quarter of their length instead: 1 s at 48 kHz primes with
    // 12000 samples, not 24000.
    const int prime = std::min (n / 4, (int)(0.5 * in.sampleRate));
    peak.process (run.left.data (), run.right.data (), prime);
    run.coldTruePeakDb = TruePeakMeter::toDb (peak.peak.load ());
    loudness->process (run.left.data (), run.right.data (), prime);
    // The cold peak has to be read before this reset.
    peak.reset ();
    loudness->clearHistograms ();
    peak.process (run.left.data () + prime, run.right.data () + prime, n - prime);
    loudness->process (run.left.data () + prime, run.right.data () + prime, n - prime);
    run.truePeakDb = TruePeakMeter::toDb (peak.peak.load ());
    run.loudness = loudness->integrated ();
    return run;
}

} // namespace vl::test
