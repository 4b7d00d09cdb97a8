/*
 * Holds one build's parameter values, notes, headline and order flag together.
 */
#pragma once

#include "core/Note.h"
#include "core/ParamSet.h"

#include <vector>

namespace vl
{

struct BuildResult
{
    ParamSet values;
    std::vector<Note> notes;
    juce::String headline;
    bool keepOrder = false;
};

} // namespace vl
