#pragma once

#include "core/CorrelationMeter.h"
#include "core/HistoryRing.h"
#include "core/LoudnessMeter.h"
#include "core/TruePeakMeter.h"

namespace vl
{

// The processor's live meters: its input as it arrives and its output after
// the output gain, before any listening aid. Fed on the audio thread, read
// through the atomics by the editor.
struct ProcessorMeters
{
    LoudnessMeter inputLoudness, outputLoudness;
    TruePeakMeter inputTruePeak, outputTruePeak;
    CorrelationMeter outputCorrelation;
    HistoryRing inputHistory, outputHistory;

    void prepare (double sampleRate) noexcept
    {
        inputLoudness.prepare (sampleRate);
        outputLoudness.prepare (sampleRate);
        inputTruePeak.reset();
        outputTruePeak.reset();
        outputCorrelation.prepare (sampleRate);
    }

    void feedInput (const float* left, const float* right, int n) noexcept
    {
        inputLoudness.process (left, right, n);
        inputTruePeak.process (left, right, n);
        inputHistory.write (left, right, n);
    }

    void feedOutput (const float* left, const float* right, int n) noexcept
    {
        outputLoudness.process (left, right, n);
        outputTruePeak.process (left, right, n);
        outputCorrelation.process (left, right, n);
        outputHistory.write (left, right, n);
    }

    // Restarts integrated loudness and range and clears the true-peak holds;
    // momentary and short-term readings go on.
    void reset() noexcept
    {
        inputLoudness.clearHistograms();
        outputLoudness.clearHistograms();
        inputTruePeak.reset();
        outputTruePeak.reset();
    }
};

} // namespace vl
