#pragma once

#include "support/StereoSignal.h"

#include <string>
#include <vector>

// Renders of each module and of the whole chain over varied material, and the
// compact traces of them that the repository keeps, so a change to the DSP can be
// checked against the output the code gave when the traces were written.
namespace vl::test
{

constexpr double kTraceRates[] = { 44100.0, 48000.0, 96000.0 };

// Names of the rendered cases: one per module, then "chain".
const std::vector<std::string>& traceCaseNames();

// The case's output over two seconds of the trace material at sampleRate: settings
// that change twice on the way, calls of varied lengths.
StereoSignal renderTraceCase (const std::string& name, double sampleRate);

// What a trace keeps of each channel: every sample of the first kTraceHead, then per
// window of kTraceWindow samples one sample (at an offset that moves from window to
// window) and the window's sum with pseudo-random signs, so a change anywhere in the
// window shows.
constexpr int kTraceHead = 256;
constexpr int kTraceWindow = 128;

struct Trace
{
    double sampleRate = 0.0;
    int frames = 0;
    std::vector<float> values[2];
};

Trace traceOf (const StereoSignal& output, double sampleRate);

// Little-endian float32 files; false when the file cannot be read or written.
bool writeTrace (const Trace& trace, const std::string& path);
bool readTrace (Trace& trace, const std::string& path);

// The first value of `actual` off `expected` by more than the tolerance (a sample
// by 1e-6, a signed sum by what 1e-6 per sample gives over a window), described;
// empty when all agree.
std::string traceMismatch (const Trace& expected, const Trace& actual);

std::string traceFileName (const std::string& caseName, double sampleRate);

} // namespace vl::test
