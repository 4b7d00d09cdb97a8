#pragma once

#include <functional>

namespace vl::cli
{

// A progress bar on standard error when it is a terminal; nothing in pipes or
// for short jobs.
std::function<void (double)> makeProgressBar (double audioSeconds);

} // namespace vl::cli
