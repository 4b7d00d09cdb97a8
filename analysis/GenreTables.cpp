/*
 * Turns genre, style, intensity, recipe and release-mode indices into constants and display text,
 * and combines several of them into a tonal target per band. The tables are immutable and read by
 * position, so their order must follow the enums and index lists in the headers. Table lookups
 * clamp the index first, so an out-of-range setting yields the nearest entry. Switching a recipe
 * edits a bit mask instead and ignores an unknown recipe. Nothing is remembered between calls, so
 * they can come in any order.
 */
#include "analysis/GenreTables.h"

#include "analysis/ChainSettings.h"

#include <algorithm>
#include <cmath>

namespace vl
{

namespace
{
// clang-format off
const std::array<GenreRow, kNumGenres> kRows = { {
    // House
    { { -2, 2, 5, 7.5f, 9, 9.5f, 8.5f, 7, 5.5f, 4, 3, 2.5f, 2, 1.5f, 1, 0.6f, 0.3f, 0, -0.4f, -0.9f, -1.5f, -2.1f,
        -2.8f, -3.6f, -4.5f, -5.5f, -6.8f, -8.3f, -10, -12.5f, -18 },
      22, 2, 0, 120, -11, -8, 2, 10, 4, 90, 1.8f, 1, 1.5f, 0.8f, 0, 5, 20, 300, 8000, 55, 55, 1.5f },
    // Deep House
    { { -2, 2, 5, 7.5f, 9, 9.5f, 8.8f, 7.5f, 6, 4.6f, 3.6f, 3, 2.4f, 1.8f, 1.2f, 0.8f, 0.4f, 0, -0.5f, -1.1f, -1.8f,
        -2.5f, -3.3f, -4.2f, -5.2f, -6.3f, -7.6f, -9.1f, -11, -13.8f, -19 },
      20, 2, 18000, 110, -9, -7, 2, 10, 1, 80, 1.5f, 1, 1, 0.5f, 0, 6, 20, 250, 6000, 50, 45, 1 },
    // Techno
    { { -1, 3, 6, 8.5f, 10, 10, 9, 7.5f, 6, 4.5f, 3.2f, 2.4f, 1.6f, 1, 0.5f, 0.2f, 0, 0, -0.3f, -0.8f, -1.3f, -1.9f,
        -2.5f, -3.2f, -4, -4.9f, -6, -7.4f, -9.2f, -11.8f, -17 },
      24, 2, 0, 150, -12, -9, 2, 30, 3, 110, 2.2f, 1, 2, 1, 2, 5, 100, 300, 9000, 65, 65, 2 },
    // Dub Techno
    { { 0, 3.5f, 6.5f, 9, 10.5f, 10.5f, 9.5f, 8, 6.5f, 5.2f, 4.2f, 3.5f, 2.8f, 2.1f, 1.5f, 1, 0.5f, 0, -0.6f, -1.3f,
        -2.1f, -3, -3.9f, -4.9f, -6, -7.2f, -8.6f, -10.3f, -12.5f, -15.5f, -21 },
      20, 1, 16500, 110, -7, -5, 2, 30, 5, 70, 1.5f, 2, 1, 0.3f, 0, 8, 20, 200, 5000, 45, 40, 1 },
    // Minimal
    { { -3, 1, 4, 7, 8.5f, 9, 8, 6.5f, 5, 3.5f, 2.5f, 1.8f, 1.2f, 0.8f, 0.4f, 0.2f, 0, 0, -0.3f, -0.7f, -1.2f, -1.7f,
        -2.3f, -3, -3.8f, -4.7f, -5.8f, -7.2f, -9, -11.5f, -17 },
      22, 2, 0, 130, -11, -8, 2, 10, 3, 100, 1.5f, 1, 1.5f, 0.9f, 2, 3, 120, 300, 9000, 60, 60, 1.5f },
    // Electronica
    { { -5, -1, 2, 4.5f, 6, 6.5f, 6.3f, 5.8f, 5, 4.2f, 3.5f, 2.9f, 2.3f, 1.7f, 1.2f, 0.8f, 0.4f, 0, -0.4f, -0.9f,
        -1.4f, -2, -2.6f, -3.3f, -4.1f, -5, -6.1f, -7.4f, -9.1f, -11.6f, -17 },
      22, 2, 0, 100, -9, -7, 2, 10, 1, 60, 1.2f, 2, 0.5f, 0.6f, 1, 4, 20, 250, 10000, 55, 55, 1 },
    // IDM
    { { -5, -1.5f, 1.5f, 4, 5.5f, 6, 5.8f, 5.2f, 4.5f, 3.7f, 3, 2.4f, 1.8f, 1.3f, 0.9f, 0.5f, 0.2f, 0, -0.2f, -0.5f,
        -0.9f, -1.3f, -1.8f, -2.4f, -3.1f, -3.9f, -4.9f, -6.1f, -7.7f, -10, -15 },
      20, 2, 0, 90, -8, -6, 1.5f, 10, 1, 20, 0.8f, 2, 0, 0.7f, 1, 0, 20, 400, 12000, 70, 75, 0.5f },
    // Ambient
    { { -4, -1, 1.5f, 3.5f, 4.8f, 5.5f, 5.8f, 5.6f, 5.1f, 4.5f, 3.9f, 3.3f, 2.7f, 2.1f, 1.5f, 1, 0.5f, 0, -0.5f, -1.1f,
        -1.8f, -2.5f, -3.3f, -4.2f, -5.1f, -6.2f, -7.4f, -8.8f, -10.6f, -13.2f, -18.5f },
      18, 1, 18000, 70, -6, -5, 1.5f, 10, 1, 20, 0.6f, 2, 0, 0, 0, 4, 20, 200, 8000, 45, 35, 0 },
    // Breaks / Electro
    { { -4, 0, 3, 6, 7.5f, 8, 7.5f, 6.5f, 5.5f, 4.5f, 3.8f, 3, 2.2f, 1.5f, 1, 0.5f, 0.2f, 0, -0.2f, -0.6f, -1, -1.5f,
        -2, -2.7f, -3.5f, -4.4f, -5.5f, -6.9f, -8.7f, -11.3f, -17 },
      24, 2, 0, 120, -11, -9, 3, 10, 3, 80, 2.2f, 1, 1.5f, 1, 2, 6, 100, 300, 9000, 55, 60, 2 },
} };
// clang-format on

const char* const kGenreNames[kNumGenres]
    = { "House", "Deep House", "Techno", "Dub Techno", "Minimal", "Electronica", "IDM", "Ambient", "Breaks / Electro" };
const char* const kStyleNames[kNumStyles] = { "Clean", "Warm", "Punchy", "Deep" };
const char* const kIntensityNames[kNumIntensities] = { "Gentle", "Normal", "Strong" };
// Indexed like kIntensityNames; Normal is 1.0, so scaling by it changes nothing.
const float kIntensityFactors[kNumIntensities] = { 0.6f, 1.0f, 1.4f };

const char* const kRecipeNames[kNumRecipes] = { "Cleaner low end", "Stereo clarity", "Tame harshness", "More punch",
    "Warmth", "Keep dynamics", "Loud and dense", "Vinyl prep" };
// Same order as Recipe. Adjacent literals join into one string and only a comma ends an entry:
// dropping one would merge two descriptions, shift the later ones and leave a null pointer at the
// end.
const char* const kRecipeDescriptions[kNumRecipes] = {
    "Mono bass, a steep subsonic high-pass, dynamic cuts on boomy bass notes, kick and bass glued, saturation kept "
    "off the sub.",
    "Mono bass, less side in the low mids, widths moved further towards the genre, narrowed where the correlation is "
    "low.",
    "Harsh bursts and spiky hats caught more readily, resonance control on, saturation tilted down.",
    "Slower bus-comp attack with a parallel blend, more low-band attack, more clipping in SELF-MASTER.",
    "Tape driven harder with a softer top, the genre's gentle low-pass, the tonal target leaned darker.",
    "Half the bus compression, low-band glue and clipping, less saturation.",
    "More bus compression, glue and clipping (SELF-MASTER), more saturation.",
    "Mono bass from 150 Hz, a steep subsonic high-pass, hats and top-end hits de-essed, no clipper, wide highs "
    "narrowed.",
};

// Beats are quarter notes: the first two modes have no note length, then 1/32 is 0.125 and 1/4 is
// 1.0.
const double kReleaseBeats[7] = { 0.0, 0.0, 0.125, 0.25, 0.5, 1.0, 2.0 };

int clampIndex (int i, int count) noexcept
{
    // With count 9, -1 becomes 0 and 12 becomes 8. The count must be at least 1, since std::clamp
    // is undefined when its upper bound is below its lower one.
    return std::clamp (i, 0, count - 1);
}
} // namespace

const GenreRow& genreRow (int genre) noexcept
{
    // Returns a reference into the static table, so callers may keep it and no row is copied.
    return kRows[(size_t)clampIndex (genre, kNumGenres)];
}

juce::String genreName (int genre)
{
    return kGenreNames[clampIndex (genre, kNumGenres)];
}
juce::String styleName (int style)
{
    return kStyleNames[clampIndex (style, kNumStyles)];
}
juce::String intensityName (int intensity)
{
    return kIntensityNames[clampIndex (intensity, kNumIntensities)];
}
juce::String recipeName (int recipe)
{
    return kRecipeNames[clampIndex (recipe, kNumRecipes)];
}
juce::String recipeDescription (int recipe)
{
    return kRecipeDescriptions[clampIndex (recipe, kNumRecipes)];
}

float intensityFactor (int intensity) noexcept
{
    return kIntensityFactors[clampIndex (intensity, kNumIntensities)];
}

double releaseModeBeats (int releaseMode) noexcept
{
    // The 7 has to match the length of kReleaseBeats.
    return kReleaseBeats[clampIndex (releaseMode, 7)];
}

int switchRecipe (int recipes, int recipe, bool on) noexcept
{
    // Rejected rather than clamped: clamping would switch a different recipe, and shifting by a
    // negative count is undefined.
    if (recipe < 0 || recipe >= kNumRecipes)
        return recipes;
    // Clears this bit alone; a recipe that was excluded earlier does not come back.
    if (!on)
        return recipes & ~(1 << recipe);
    recipes |= 1 << recipe;
    // With only Loud and dense set (64), switching on Keep dynamics (bit 5) gives 96, and clearing
    // bit 6 leaves 32.
    if (recipe == kKeepDynamics)
        recipes &= ~(1 << kLoudAndDense);
    if (recipe == kLoudAndDense)
        recipes &= ~(1 << kKeepDynamics);
    return recipes;
}

float tonalTarget (const ChainSettings& settings, int band) noexcept
{
    band = clampIndex (band, kNumBands);
    // A reference curve is returned as it is: style and Warmth tilts shape only the genre rows.
    if (settings.useRef)
        return settings.refCurve[(size_t)band];

    const double f = kBandCentres[(size_t)band];
    // Signed distance from 1 kHz, so the tilts below are slopes in dB per octave.
    const double octaves = std::log2 (f / 1000.0);
    double t = genreRow (settings.genre).target[(size_t)band];

    switch (clampIndex (settings.style, kNumStyles))
    {
        case kWarm:
            // Subtracting 2 octaves starts the slope at zero at 4 kHz, so the curve has no step
            // there; 8 kHz gets -0.6 dB.
            if (f > 4000.0)
                t += -0.6 * (octaves - 2.0);
            break;
        case kPunchy:
            // A flat lift with both limits exclusive, not a slope.
            if (f > 1500.0 && f < 6000.0)
                t += 0.6;
            break;
        case kDeep:
            // 3 kHz lies about 1.58 octaves above 1 kHz, so this slope also starts near zero.
            if (f > 3000.0)
                t += -0.5 * (octaves - 1.58);
            if (f < 80.0)
                t += 1.0;
            break;
        // Clean keeps the genre row unchanged.
        default:
            break;
    }
    // Adds to the style's tilt: Warm with Warmth gives -0.6 - 0.4 = -1.0 dB at 8 kHz.
    if (settings.hasRecipe (kWarmth) && f > 4000.0)
        t += -0.4 * (octaves - 2.0);
    return (float)t;
}

} // namespace vl
