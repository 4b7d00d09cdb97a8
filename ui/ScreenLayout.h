#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>

namespace vl::ui
{

// The screen's fixed areas (screen units, the screen being 904 x 476) and the
// axes every page plots on: log frequency 20 Hz - 20 kHz across the graph, a
// symmetric dB axis or a 0 to -90 dB level axis down it.
struct ScreenLayout
{
    juce::Rectangle<float> titleRect { 14.0f, 6.0f, 876.0f, 18.0f };
    juce::Rectangle<float> graph { 46.0f, 34.0f, 600.0f, 296.0f };     // the plot of every page
    juce::Rectangle<float> lowerRect { 14.0f, 358.0f, 634.0f, 108.0f }; // value lines, meters
    juce::Rectangle<float> column { 674.0f, 30.0f, 216.0f, 436.0f };    // notes, snapshots, presets

    static ScreenLayout forWidth (float width)
    {
        ScreenLayout layout;
        layout.titleRect.setWidth (width - 28.0f);
        return layout;
    }

    float freqToX (double freqHz) const noexcept { return freqToX (freqHz, graph); }
    float dbToY (double db, double range) const noexcept { return dbToY (db, range, graph); }
    float levelToY (double db) const noexcept
    {
        return graph.getY() + (float) std::clamp (-db / 90.0, 0.0, 1.0) * graph.getHeight();
    }

    // The same axes over any rectangle (the stereo page's side plot has its own).
    static float freqToX (double freqHz, juce::Rectangle<float> area) noexcept
    {
        const double t = std::clamp (std::log10 (std::max (freqHz, 1.0) / 20.0) / 3.0, 0.0, 1.0);
        return area.getX() + (float) t * area.getWidth();
    }
    static float dbToY (double db, double range, juce::Rectangle<float> area) noexcept
    {
        const float half = area.getHeight() / 2.0f;
        return area.getY() + half - half * (float) std::clamp (db / range, -1.05, 1.05);
    }

    // The inverse mappings a node drag uses: x gives 20 * 1000^t, y gives dB on a +-range axis.
    double xToFreq (float x) const noexcept
    {
        const double t = std::clamp ((double) (x - graph.getX()) / graph.getWidth(), 0.0, 1.0);
        return 20.0 * std::pow (1000.0, t);
    }
    double yToDb (float y, double range) const noexcept
    {
        const double half = graph.getHeight() / 2.0;
        return std::clamp ((graph.getY() + half - y) / half * range, -range, range);
    }
};

// Centre of display band k of 160, log-spaced 20 Hz - 20 kHz.
inline double displayBandHz (int k) noexcept
{
    return 20.0 * std::pow (1000.0, k / 159.0);
}

} // namespace vl::ui
