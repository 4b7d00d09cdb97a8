#pragma once

namespace vl
{

// The release this build is, "1.0.0": the project's version in CMakeLists.txt,
// the same one the VST3, LV2 and Windows metadata and the packages carry.
const char* productVersion() noexcept;

} // namespace vl
