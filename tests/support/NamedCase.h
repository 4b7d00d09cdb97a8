#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace vl::test
{

// A row of a parameterised test: its name (a valid test name) and its data.
template <typename Data>
struct NamedCase
{
    const char* name;
    Data data;
};

// gtest prints the row by its name instead of its bytes.
template <typename Data>
void PrintTo (const NamedCase<Data>& c, std::ostream* os)
{
    *os << c.name;
}

// For INSTANTIATE_TEST_SUITE_P: each instance is named after its row.
struct CaseName
{
    template <typename Data>
    std::string operator() (const ::testing::TestParamInfo<NamedCase<Data>>& info) const
    {
        return info.param.name;
    }
};

} // namespace vl::test
