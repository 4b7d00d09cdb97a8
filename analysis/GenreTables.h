#pragma once

#include "analysis/TrackAnalysis.h"

#include <juce_core/juce_core.h>

#include <array>

namespace vl
{

struct ChainSettings;

constexpr int kNumGenres = 9;
constexpr int kNumStyles = 4;
constexpr int kNumIntensities = 3;

enum Genre
{
    kHouse = 0,
    kDeepHouse,
    kTechno,
    kDubTechno,
    kMinimal,
    kElectronica,
    kIdm,
    kAmbient,
    kBreaksElectro
};

enum Style
{
    kClean = 0,
    kWarm,
    kPunchy,
    kDeep
};

// One genre row: the tonal target per third-octave band (dB relative to 1 kHz)
// and the scalars every genre-dependent decision of the chain builder reads.
struct GenreRow
{
    std::array<float, kNumBands> target;
    float highPassHz;
    int highPassSlope; // index into 6/12/24/48 dB/oct
    float styleLowPassHz; // 0 = none
    float monoBelowHz;
    float sideToMidMidsDb; // 250 Hz - 3 kHz
    float sideToMidHighsDb; // 3 - 16 kHz
    float busRatio;
    float busAttackMs;
    int busReleaseMode; // index into Time|Auto|1/32|1/16|1/8|1/4|1/2
    float busSideChainHz;
    float busTargetDb; // average gain reduction
    int busKnee; // index into Hard|Medium|Soft
    float lowGlueDb;
    float lowAttackFactor;
    int saturationType; // index into Tape|Tube|Transformer
    float saturationDriveDb;
    float saturationCleanBelowHz;
    float resonanceLowHz;
    float resonanceHighHz;
    float resonanceSharpness;
    float resonanceSpeed;
    float clipAmountDb;
};

// The row of a genre index, clamped to 0...8.
const GenreRow& genreRow (int genre) noexcept;

// Display names (clamped indices).
juce::String genreName (int genre);
juce::String styleName (int style);
juce::String intensityName (int intensity);
juce::String recipeName (int recipe);
juce::String recipeDescription (int recipe);

// 0.6 / 1.0 / 1.4 for Gentle / Normal / Strong (clamped index).
float intensityFactor (int intensity) noexcept;

// Length in beats of a bus release mode: 0 for Time and Auto.
double releaseModeBeats (int releaseMode) noexcept;

// Recipes after switching `recipe` on or off: "Keep dynamics" and "Loud and
// dense" exclude each other, the one switched on wins.
int switchRecipe (int recipes, int recipe, bool on) noexcept;

// Tonal target of band b (dB): the learned reference when useRef is set, else
// the genre row with the style's and the Warmth recipe's tilt.
float tonalTarget (const ChainSettings& settings, int band) noexcept;

} // namespace vl
