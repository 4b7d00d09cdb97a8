#pragma once

#include <cstddef>

namespace vl::test
{

// Counts heap allocations made on the calling thread while it is alive.
// The test binary replaces the global operator new to do the counting.
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter();

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

    size_t allocations() const noexcept;

private:
    size_t startCount;
    bool wasCounting;
};

} // namespace vl::test
