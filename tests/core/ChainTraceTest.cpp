#include "support/ChainTraces.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// Every module and the whole chain against the traces kept in tests/core/traces:
// the output the code gave over the trace material when they were written, held to
// 1e-6 per sample. A change meant to change the sound writes them anew
// (vorlane_write_traces tests/core/traces); one meant only to make the code faster
// must leave them as they are.
namespace
{

struct TraceCase
{
    std::string name;
    double sampleRate;
};

void PrintTo (const TraceCase& c, std::ostream* os)
{
    *os << c.name << " at " << c.sampleRate << " Hz";
}

std::vector<TraceCase> allCases()
{
    std::vector<TraceCase> cases;
    for (const auto& name : vl::test::traceCaseNames())
        for (double fs : vl::test::kTraceRates)
            cases.push_back ({ name, fs });
    return cases;
}

class ChainTrace : public ::testing::TestWithParam<TraceCase> {};

TEST_P (ChainTrace, OutputMatchesTheKeptTrace)
{
    const auto& c = GetParam();
    const std::string path = std::string (VORLANE_TRACE_DIR) + "/" + vl::test::traceFileName (c.name, c.sampleRate);
    vl::test::Trace expected;
    ASSERT_TRUE (vl::test::readTrace (expected, path)) << "cannot read " << path;

    const auto output = vl::test::renderTraceCase (c.name, c.sampleRate);
    const auto actual = vl::test::traceOf (output, c.sampleRate);
    const std::string mismatch = vl::test::traceMismatch (expected, actual);
    EXPECT_TRUE (mismatch.empty()) << c.name << " at " << c.sampleRate << " Hz: " << mismatch;
}

INSTANTIATE_TEST_SUITE_P (Cases, ChainTrace, ::testing::ValuesIn (allCases()),
                          [] (const ::testing::TestParamInfo<TraceCase>& row)
                          { return row.param.name + "_" + std::to_string ((int) row.param.sampleRate); });

} // namespace
