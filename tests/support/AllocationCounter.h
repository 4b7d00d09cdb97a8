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

// While alive, holds the first allocation of at least `bytes` that any other
// thread makes until release() (or the gate's end), so a test can stop a thread
// at its next large allocation and see what it keeps locked meanwhile.
class LargeAllocationGate
{
public:
    explicit LargeAllocationGate (size_t bytes);
    ~LargeAllocationGate();

    LargeAllocationGate (const LargeAllocationGate&) = delete;
    LargeAllocationGate& operator= (const LargeAllocationGate&) = delete;

    // True once a thread is held, false after `timeoutMs` without one.
    bool waitUntilHolding (int timeoutMs);
    void release();
};

} // namespace vl::test
