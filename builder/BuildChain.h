#pragma once

#include "analysis/TrackAnalysis.h"
#include "builder/BuildResult.h"
#include "core/ChainSettings.h"
#include "core/ListenRequest.h"

namespace vl
{

BuildResult buildChain (const TrackAnalysis& analysis, const ListenRequest* capture, const ChainSettings& settings);
BuildResult startingChain (const ChainSettings& settings);

} // namespace vl
