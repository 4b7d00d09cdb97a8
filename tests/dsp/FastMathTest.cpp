#include "dsp/FastMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{

// The dynamics' level detectors take logarithms of mean squares from 1e-24 up and of
// envelope ratios; the inline logarithm must agree with the library to rounding
// (fdlibm's method is below 1 ulp: 2.3e-16 relative, with the library's own error
// on top) everywhere in the positive normal range.
TEST (FastMath, LogMatchesTheLibraryOverThePositiveNormalRange)
{
    double worst = 0.0, worstDb = 0.0;
    for (int i = -30700; i <= 30800; ++i)
    {
        const double x = std::pow (10.0, i * 1.0e-2 + 1.0e-7 * (i % 11)); // 1e-307 ... 1e308, off the grid
        worst = std::max (worst, std::abs (vl::dsp::logPositive (x) / std::log (x) - 1.0));
        worstDb = std::max (worstDb, std::abs (vl::dsp::powerToDb (x) - 10.0 * std::log10 (x)) / std::max (1.0, std::abs (10.0 * std::log10 (x))));
    }
    EXPECT_LT (worst, 1.0e-15);
    EXPECT_LT (worstDb, 1.0e-15);

    // Near 1 the result is small and must stay accurate relative to itself, on both
    // sides of the sqrt(2) fold.
    double worstNearOne = 0.0;
    for (int i = 1; i <= 20000; ++i)
    {
        const double d = i * 2.0e-5 + 1.0e-12;
        for (double x : { 1.0 + d, 1.0 - 0.5 * d, std::sqrt (2.0) * (1.0 + 1.0e-3 * d), std::sqrt (2.0) * (1.0 - 1.0e-3 * d) })
            worstNearOne = std::max (worstNearOne, std::abs (vl::dsp::logPositive (x) / std::log (x) - 1.0));
    }
    EXPECT_LT (worstNearOne, 1.0e-15);

    EXPECT_EQ (vl::dsp::logPositive (1.0), 0.0);
    EXPECT_EQ (vl::dsp::powerToDb (1.0), 0.0);
    EXPECT_NEAR (vl::dsp::amplitudeToDb (2.0), 20.0 * std::log10 (2.0), 1.0e-14);
    EXPECT_NEAR (vl::dsp::logPositive (2.2250738585072014e-308), std::log (2.2250738585072014e-308), 1.0e-12);
    EXPECT_NEAR (vl::dsp::logPositive (1.7976931348623157e308), std::log (1.7976931348623157e308), 1.0e-12);
}

// The gain stages turn dB into gains with expBounded; over the dB range the modules
// produce (about +-200 dB) it must agree with the library to rounding, and 0 dB is
// exactly unity.
TEST (FastMath, ExpMatchesTheLibraryOverTheGainRange)
{
    double worst = 0.0;
    for (int i = -200000; i <= 200000; ++i)
    {
        const double y = i * 1.0e-4 + 1.0e-9 * (i % 13); // -20 ... 20 nepers, about +-174 dB
        worst = std::max (worst, std::abs (vl::dsp::expBounded (y) / std::exp (y) - 1.0));
    }
    EXPECT_LT (worst, 1.0e-15);
    EXPECT_EQ (vl::dsp::expBounded (0.0), 1.0);
}

// The saturation curves run in single precision on float samples: within a few float
// ulps of the double-precision result over the whole range, relative to the value (so
// small arguments keep their precision), and 0 gives exactly 0.
TEST (FastMath, FloatCurvesMatchTheLibraryToFloatPrecision)
{
    double worstTanh = 0.0, worstCurve = 0.0;
    for (int i = -240000; i <= 240000; ++i)
    {
        const float x = (float) (i * 5.0e-5) + 1.0e-7f * (float) (i % 7); // -12 ... 12
        if (x == 0.0f)
            continue;
        const double tanhExact = std::tanh ((double) x);
        worstTanh = std::max (worstTanh, std::abs (vl::dsp::tanhFloat (x) / tanhExact - 1.0));
        const double a = std::abs ((double) x);
        const double curveExact = x / std::cbrt (1.0 + a * a * a);
        worstCurve = std::max (worstCurve, std::abs (vl::dsp::transformerCurve (x) / curveExact - 1.0));
    }
    EXPECT_LT (worstTanh, 4.0 * 5.96e-8);
    EXPECT_LT (worstCurve, 4.0 * 5.96e-8);
    EXPECT_EQ (vl::dsp::tanhFloat (0.0f), 0.0f);
    EXPECT_EQ (vl::dsp::transformerCurve (0.0f), 0.0f);
    EXPECT_EQ (vl::dsp::tanhFloat (30.0f), 1.0f);
}

} // namespace
