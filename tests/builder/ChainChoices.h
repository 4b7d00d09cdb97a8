#pragma once

#include "analysis/ChainSettings.h"

// Chain settings in tests.
namespace vl::test
{

// Genre, style, intensity and recipes; HAND-OFF, fresh.
inline ChainSettings choices (int genre, int style, int intensity, int recipes)
{
    ChainSettings cs;
    cs.genre = genre;
    cs.style = style;
    cs.intensity = intensity;
    cs.recipes = recipes;
    return cs;
}

} // namespace vl::test
