#pragma once

#include "tools/Delivery.h"
#include "tools/Finishing.h"
#include "tools/Mastering.h"
#include "tools/OfflineRender.h"

#include <juce_core/juce_core.h>

#include <optional>

// The JSON a master writes (--report) and what render reads back (--params):
// a report replays the master it describes bit for bit.
namespace vl::cli
{

// The version that wrote it, input, output, the listening point, the tempo, headline
// and notes, every parameter's plain value with its text beside it, the chain order,
// the delivery, the match toward a reference (when there was one: its curve, how far
// it moved each band and how near it came), the finishing (when there was any:
// target, the plan's settings exactly, the limiter's reduction) and the whole-file
// measurement of the written file.
juce::var reportOf (const MasterOutcome& outcome, const juce::String& input, const juce::String& output,
                    const Delivery& delivery);

// The parameters and chain order of a report or a saved parameter list: an
// object whose "parameters" (or, failing that, itself) maps IDs to values as
// settingFromJson reads them, with an optional "order" of nine indices and
// "tempo" {"bpm": N}; and a report's delivery, match and finishing. False with a
// reason (one line) on failure.
struct ParameterFile
{
    RenderOptions settings;       // settings and order
    std::optional<Delivery> delivery;
    std::optional<MatchRecord> match;
    std::optional<FinishingRecord> finishing;
    juce::StringArray warnings;   // values clamped into range
};
bool readParameterFile (const juce::File& file, ParameterFile& result, juce::String& error);

} // namespace vl::cli
