#pragma once

#include <algorithm>
#include <atomic>

namespace vl
{

// Band solo choices: 0 off, then SUB, LOW, MID, HIGH, AIR.
constexpr int kNumSoloBands = 6;

// The listening aids asked for, as the audio thread reads them once per chunk.
struct ListeningAids
{
    bool compare = false, mono = false, side = false, smallSpeaker = false, loud = false, delta = false;
    int bandSolo = 0;
};

// The same as atomics: the editor writes them on the message thread, the audio
// thread loads them. Each is a value of its own; a chunk may see two editor
// changes half applied, which the aids tolerate.
struct ListeningAidFlags
{
    std::atomic<bool> compare { false }, mono { false }, side { false }, smallSpeaker { false }, loud { false },
        delta { false };
    std::atomic<int> bandSolo { 0 };

    ListeningAids load() const noexcept
    {
        constexpr auto relaxed = std::memory_order_relaxed;
        return { compare.load (relaxed), mono.load (relaxed), side.load (relaxed), smallSpeaker.load (relaxed),
                 loud.load (relaxed),    delta.load (relaxed), bandSolo.load (relaxed) };
    }

    void storeBandSolo (int band) noexcept { bandSolo = std::clamp (band, 0, kNumSoloBands - 1); }

    void clear() noexcept
    {
        for (auto* flag : { &compare, &mono, &side, &smallSpeaker, &loud, &delta })
            flag->store (false);
        bandSolo = 0;
    }
};

} // namespace vl
