// The chain builder on any analysis a session could restore: the record's 1120
// bytes, then the settings a user could choose. The record is first made to pass
// the gates a restored one passes (version, flags, a real rate, finite levels
// within +-1000 dB), so every input reaches the solver; the estimate path runs,
// as it does after a session reopens.
#include "builder/BuildChain.h"
#include "core/ParamTable.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
vl::TrackAnalysis restorable (const uint8_t* data)
{
    vl::TrackAnalysis a;
    std::memcpy (&a, data, sizeof (a));
    a.version = vl::TrackAnalysis::kVersion;
    a.valid = 1;
    a.learnCapture &= 1;
    a.reserved[0] = a.reserved[1] = 0;
    a.sampleRate = std::isfinite (a.sampleRate) ? 8000.0 + std::fmod (std::abs (a.sampleRate), 376000.0) : 48000.0;
    a.bassPeakCount = (int32_t) ((uint32_t) a.bassPeakCount % (vl::kMaxBassPeaks + 1));
    constexpr auto first = offsetof (vl::TrackAnalysis, seconds);
    auto* bytes = reinterpret_cast<unsigned char*> (&a) + first;
    for (size_t at = 0; first + at < sizeof (a); at += sizeof (float))
    {
        if (first + at == offsetof (vl::TrackAnalysis, bassPeakCount))
            continue;
        float v = 0.0f;
        std::memcpy (&v, bytes + at, sizeof (float));
        v = std::isfinite (v) ? std::fmod (v, 999.0f) : 0.0f;
        std::memcpy (bytes + at, &v, sizeof (float));
    }
    return a;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    constexpr size_t settingsBytes = 6;
    if (size < sizeof (vl::TrackAnalysis) + settingsBytes)
        return 0;
    const auto analysis = restorable (data);

    const uint8_t* s = data + sizeof (vl::TrackAnalysis);
    vl::ChainSettings cs;
    cs.genre = s[0] % 9;
    cs.style = s[1] % 4;
    cs.intensity = s[2] % 3;
    cs.mode = s[3] & 1;
    cs.recipes = s[4];
    cs.useRef = (s[5] & 1) != 0;
    cs.hasFit = (s[5] & 2) != 0;
    cs.fitAmounts.known = (s[5] & 4) != 0;
    // Whatever follows: the reference curve and the fit's amounts, as levels.
    const uint8_t* rest = s + settingsBytes;
    size_t left = size - sizeof (vl::TrackAnalysis) - settingsBytes;
    const auto nextLevel = [&]
    {
        if (left == 0)
            return 0.0f;
        --left;
        return (float) (int8_t) *rest++ * 0.5f;
    };
    for (auto& r : cs.refCurve)
        r = nextLevel();
    cs.fitAmounts.bc = nextLevel();
    for (auto& m : cs.fitAmounts.mb)
        m = nextLevel();
    cs.fitAmounts.clip = nextLevel();

    const auto r = vl::buildChain (analysis, nullptr, cs);
    for (int i = 0; i < vl::kNumParameters; ++i)
    {
        const auto& row = vl::kParameterTable[(size_t) i];
        const float v = r.values.get (i);
        if (! (std::isfinite (v) && v >= row.minimum && v <= row.maximum))
            __builtin_trap();
    }
    if (r.notes.empty())
        __builtin_trap();
    for (const auto& n : r.notes)
        if (n.module < -1 || n.module > 8 || n.text.isEmpty())
            __builtin_trap();
    return 0;
}
