// The saved analysis record's Base64, as the state's `analysis` attribute
// brings it (valid UTF-8 by then).
#include "analysis/TrackAnalysis.h"
#include "core/SafeXml.h"

#include <cmath>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto* text = reinterpret_cast<const char*> (data);
    if (size > (1u << 20) || ! vl::isStrictUtf8 (text, size))
        return 0;

    vl::TrackAnalysis record;
    if (! vl::analysisFromBase64 (juce::String::fromUTF8 (text, (int) size), record))
        return 0;

    // Whatever is accepted is a record the builder can index and compute with,
    // and it writes back to the same bytes.
    if (record.version != vl::TrackAnalysis::kVersion || record.bassPeakCount < 0 || record.bassPeakCount > vl::kMaxBassPeaks
        || ! std::isfinite (record.sampleRate) || ! std::isfinite (record.lufsIntegrated))
        __builtin_trap();
    vl::TrackAnalysis again;
    if (! vl::analysisFromBase64 (vl::analysisToBase64 (record), again) || std::memcmp (&again, &record, sizeof (record)) != 0)
        __builtin_trap();
    return 0;
}
