#pragma once

#include "builder/BuildChain.h"

#include <array>
#include <functional>

namespace vl::solver
{

// Thresholds (dB) for which trials reduce as much as aimed.
struct ThresholdSearch
{
    double lo = -60.0, hi = 0.0; // the interval every threshold starts in
    int halvings = 9;
    std::array<double, 3> aims { -1.0, -1.0, -1.0 }; // average reduction, dB; < 0: not searched
    // The average reductions (dB) at these thresholds; worker threads, any two at
    // once, each with its own stop check.
    std::function<std::array<float, 3> (const std::array<double, 3>& thresholds, const StopCheck& stop)> trial;
};

// Bisection of every searched threshold at once, one trial per halving: a
// threshold whose trial reduces more than its aim keeps the upper half. While a
// halving's trial runs, a second thread tries the midpoints the next halving is
// expected to take (from the reductions seen at the interval's ends), so a good
// guess makes two halvings cost one trial. The intervals' midpoints after
// `halvings` halvings, bit for bit those of the plain bisection; only the
// calling thread asks `stop`, and a stop ends the search early.
std::array<double, 3> searchThresholds (const ThresholdSearch& search, const StopCheck& stop);

} // namespace vl::solver
