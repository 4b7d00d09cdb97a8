/*
 * Shows how far long work has come, either as a bar redrawn in place on standard error or as lines
 * on standard output for another process to parse. ProgressBar holds its lock while it compares,
 * draws and clears, so calls from several threads do not mix their output. progressLines() and
 * parseProgressLine() share one prefix and have to change together.
 */
#include "tools/Progress.h"

#include <cstdio>
#include <iostream>

#if defined(_WIN32)
    #include <io.h>
    #define VL_IS_TERMINAL(f) _isatty (_fileno (f))
#else
    #include <unistd.h>
    #define VL_IS_TERMINAL(f) isatty (fileno (f))
#endif

namespace vl::cli
{

namespace
{
constexpr int kBarWidth = 30;
constexpr const char* kProgressPrefix = "@progress ";
} // namespace

bool stderrIsTerminal()
{
    return VL_IS_TERMINAL (stderr) != 0;
}

ProgressBar::ProgressBar() : shown (stderrIsTerminal()) {}

ProgressBar::~ProgressBar()
{
    clear();
}

void ProgressBar::update (const juce::String& stage, double fraction)
{
    if (! shown)
        return;
    const int percent = juce::jlimit (0, 100, (int) (fraction * 100.0));
    const std::lock_guard<std::mutex> guard (lock);
    if (percent == lastPercent && stage == lastStage)
        return;
    lastPercent = percent;
    lastStage = stage;
    // Rounds down: 42 % gives 42 * 30 / 100 = 12 filled cells.
    const int filled = percent * kBarWidth / 100;
    const auto label = stage.substring (0, 28).paddedRight (' ', 28);
    // %.*s cuts the string of marks to the filled length and %*s pads an empty string over the
    // rest, so the marks must number at least kBarWidth.
    std::fprintf (stderr, "\r  %s [%.*s%*s] %3d %%", label.toRawUTF8(), filled, "##############################",
                  kBarWidth - filled, "", percent);
    std::fflush (stderr);
    drawn = true;
}

void ProgressBar::clear()
{
    const std::lock_guard<std::mutex> guard (lock);
    if (! drawn)
        return;
    // Spaces, not an escape sequence: every console understands them.
    std::fprintf (stderr, "\r%*s\r", kBarWidth + 40, "");
    std::fflush (stderr);
    drawn = false;
    // Makes the next update() draw again even if percent and stage are unchanged.
    lastPercent = -1;
}

ProgressCallback ProgressBar::callback()
{
    if (! shown)
        return {};
    // Captures a bare this, so the bar has to outlive the callback.
    return [this] (const juce::String& stage, double fraction) { update (stage, fraction); };
}

ProgressCallback progressLines()
{
    // The last value lives inside the lambda, so a copy of the callback goes on counting by
    // itself.
    return [lastPermille = -1] (const juce::String&, double fraction) mutable {
        const int permille = juce::jlimit (0, 1000, (int) (fraction * 1000.0));
        if (permille == lastPermille)
            return;
        lastPermille = permille;
        std::cout << kProgressPrefix << juce::String (permille / 1000.0, 3) << std::endl;
    };
}

bool parseProgressLine (const juce::String& line, double& fraction)
{
    if (! line.startsWith (kProgressPrefix))
        return false;
    fraction = line.fromFirstOccurrenceOf (kProgressPrefix, false, false).getDoubleValue();
    return true;
}

} // namespace vl::cli
