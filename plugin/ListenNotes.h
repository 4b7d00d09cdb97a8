#pragma once

// The notes LISTEN and LEARN REF write when they hear too little signal.
namespace vl
{

inline constexpr const char* kNotEnoughToListenNote =
    "Not enough signal to listen to. Play the main part of the track for at least 6 seconds.";
inline constexpr const char* kNotEnoughForReferenceNote = "Not enough signal to learn a reference. Play at least 6 seconds.";

} // namespace vl
