#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <mutex>

namespace vl::cli
{

// What long work reports: the stage it is in ("rendering") and how far it has
// come in the whole job (0...1).
using ProgressCallback = std::function<void (const juce::String& stage, double fraction)>;

// True when standard error is a terminal (a person watching), false in pipes and files.
bool stderrIsTerminal();

// A one-line bar on standard error, "  stage  [#######       ]  42 %", redrawn
// when the whole percent or the stage changes and wiped by clear() or the
// destructor. Shows nothing unless standard error is a terminal. Any thread.
class ProgressBar
{
public:
    ProgressBar();
    ~ProgressBar();

    void update (const juce::String& stage, double fraction);
    void clear();

    // update() as a callback, or an empty one when nothing would be shown.
    ProgressCallback callback();

private:
    std::mutex lock;
    const bool shown;
    juce::String lastStage;
    int lastPercent = -1;
    bool drawn = false;
};

// Progress as lines a parent vorlane reads from a batch child's output
// ("@progress 0.420"); the parent draws the one bar.
ProgressCallback progressLines();

// Recognises such a line; false for any other.
bool parseProgressLine (const juce::String& line, double& fraction);

} // namespace vl::cli
