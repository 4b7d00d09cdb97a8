#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's colours: the face lettering, the LCDs and the screen's graphs.
namespace vl::ui::palette
{

inline const juce::Colour screenBlack { 0xff0e1110 }; // screen background, node centres
inline const juce::Colour cream { 0xffe9e1c8 };       // face lettering, section frames, page-name plate
inline const juce::Colour cyan { 0xff74c8cf };        // second handle colour (side bands)
inline const juce::Colour ink { 0xff1d201d };         // key captions
inline const juce::Colour gridMajor { 0xff313a37 };   // major grid lines, 0 dB line
inline const juce::Colour paper { 0xffe8e2cf };       // output curve
inline const juce::Colour amber { 0xffffb24e };       // active LCD text, selection, drag markers
inline const juce::Colour orange { 0xfff2a23c };      // model label, the face's top rule
inline const juce::Colour red { 0xffef6a48 };         // over-target peak, negative correlation
inline const juce::Colour gold { 0xffffae45 };        // target band and line, handles
inline const juce::Colour grey { 0xff7d8880 };        // secondary text, switched-off modules
inline const juce::Colour gridMinor { 0xff212826 };   // minor grid lines, meter bar background
inline const juce::Colour pale { 0xffd6ddd5 };        // default LCD text
inline const juce::Colour slate { 0xff5f6964 };       // input curve
inline const juce::Colour green { 0xff6fcf97 };       // positive correlation

} // namespace vl::ui::palette
