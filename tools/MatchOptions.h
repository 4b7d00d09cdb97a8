#pragma once

#include "tools/AudioFiles.h"
#include "tools/LoudnessTargets.h"
#include "tools/MatchStage.h"

#include <optional>

namespace vl::cli
{

struct CommandLine;

// --match [PERCENT] (100 when left out): nothing unless it is given. Fails
// with one line, before anything is read, without --reference, with --album
// (its plan sets the loudness) and on a percentage that is not a whole number
// from 0 to 100.
std::optional<int> matchPercentOrFail (const CommandLine& cl);

// The match toward `reference`, the file named by --reference: its analysis
// and measurement, and the input's balance when given, each file read once
// through. Fails with one line naming the file where it cannot be matched
// (too short, silent) or read.
MatchSetup matchSetupOrFail (const CommandLine& cl, AudioInput& reference, int percent, AudioInput* input = nullptr);

// Where a matched master is finished: a SELF-MASTER at the reference's
// integrated loudness under -1 dBTP or the reference's true peak if lower,
// each unless --loudness or --ceiling gives it (--target gives both); a
// reference beyond the finishing's ranges is held to them, with a note. A
// HAND-OFF is not finished: a note says its loudness is left to the engineer.
// Fails with one line where a given loudness lies less than 3 dB under the
// reference's ceiling.
std::optional<FinishingTarget> matchFinishingOrFail (const CommandLine& cl, int mode, MatchSetup& setup);

} // namespace vl::cli
