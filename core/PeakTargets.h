#pragma once

namespace vl
{

// The true peak each mode promises (dBTP): HAND-OFF leaves a mastering
// engineer 6 dB, SELF-MASTER room for the user's limiter.
constexpr float kHandOffPeakDbtp = -6.0f;
constexpr float kSelfMasterPeakDbtp = -3.0f;

// Mode as the `mode` parameter holds it: 0 HAND-OFF, 1 SELF-MASTER.
constexpr float peakTargetDbtp (int mode) noexcept
{
    return mode == 1 ? kSelfMasterPeakDbtp : kHandOffPeakDbtp;
}

} // namespace vl
