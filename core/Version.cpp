#include "core/Version.h"

namespace vl
{

// VORLANE_VERSION is defined for this file alone (core/sources.cmake), so a new
// version recompiles one file.
const char* productVersion() noexcept { return VORLANE_VERSION; }

} // namespace vl
