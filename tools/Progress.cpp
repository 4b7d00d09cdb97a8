#include "tools/Progress.h"

#include <cstdio>

#if defined(_WIN32)
    #include <io.h>
    #define VL_IS_TERMINAL(f) _isatty (_fileno (f))
#else
    #include <unistd.h>
    #define VL_IS_TERMINAL(f) isatty (fileno (f))
#endif

namespace vl::cli
{

std::function<void (double)> makeProgressBar (double audioSeconds)
{
    constexpr double kWorthShowingSeconds = 30.0;
    if (audioSeconds < kWorthShowingSeconds || ! VL_IS_TERMINAL (stderr))
        return {};

    return [lastPercent = -1] (double fraction) mutable {
        const int percent = (int) (fraction * 100.0);
        if (percent == lastPercent)
            return;
        lastPercent = percent;
        constexpr int width = 40;
        const int filled = percent * width / 100;
        std::fprintf (stderr, "\r[%.*s%*s] %3d %%", filled, "########################################", width - filled, "", percent);
        if (percent >= 100)
            std::fputc ('\n', stderr);
        std::fflush (stderr);
    };
}

} // namespace vl::cli
