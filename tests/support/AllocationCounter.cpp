/*
 * Replaces the global operator new and delete so that tests can count a thread's heap allocations
 * and stop another thread inside one. Each replaced new goes through allocate or allocateAligned,
 * which count first, then pass the gate, then take the memory from malloc or aligned_alloc, so
 * that every delete here can be a plain std::free. The counter is thread-local and needs no lock.
 * The gate's state is shared by all threads, so only one LargeAllocationGate may be alive at a
 * time.
 */
#include "support/AllocationCounter.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>

namespace
{
thread_local bool counting = false;
thread_local size_t count = 0;

// The gate (LargeAllocationGate); 0 bytes: open.
std::atomic<std::size_t> gateBytes { 0 };
std::thread::id gateOwner;
std::mutex gateMutex;
std::condition_variable gateChanged;
bool gateHolding = false, gateReleased = false;

void passGate (std::size_t size)
{
    // The acquire pairs with the release store in the gate's constructor: a thread that sees the
    // limit also sees gateOwner, which is read here without the mutex.
    const auto bytes = gateBytes.load (std::memory_order_acquire);
    if (bytes == 0 || size < bytes || std::this_thread::get_id() == gateOwner)
        return;
    std::unique_lock<std::mutex> lock (gateMutex);
    if (gateHolding || gateReleased)
        return; // only the first one waits
    gateHolding = true;
    gateChanged.notify_all();
    gateChanged.wait (lock, [] { return gateReleased; });
}

void* allocate (std::size_t size)
{
    if (counting)
        ++count;
    passGate (size);
    // malloc (0) may return null, which would look like a failure, so an empty request takes one
    // byte.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (counting)
        ++count;
    passGate (size);
    const auto align = static_cast<std::size_t> (alignment);
    // aligned_alloc wants a multiple of the alignment: 100 bytes at 64 become (100 + 63) / 64 * 64
    // = 128.
    const std::size_t rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;
    if (void* p = std::aligned_alloc (align, rounded))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

namespace vl::test
{

ScopedAllocationCounter::ScopedAllocationCounter() noexcept
    : startCount (count), wasCounting (counting)
{
    counting = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    counting = wasCounting;
}

size_t ScopedAllocationCounter::allocations() const noexcept
{
    // count is never reset; the difference from the start lets nested counters each see their own
    // span.
    return count - startCount;
}

LargeAllocationGate::LargeAllocationGate (size_t bytes)
{
    {
        const std::lock_guard<std::mutex> lock (gateMutex);
        gateOwner = std::this_thread::get_id();
        gateHolding = false;
        gateReleased = false;
    }
    gateBytes.store (bytes, std::memory_order_release);
}

LargeAllocationGate::~LargeAllocationGate()
{
    // Releasing comes first: a thread that read the old limit but has not yet locked the mutex
    // then finds gateReleased set and does not wait.
    release();
    gateBytes.store (0, std::memory_order_release);
}

bool LargeAllocationGate::waitUntilHolding (int timeoutMs)
{
    std::unique_lock<std::mutex> lock (gateMutex);
    // gateHolding stays set after release(), so a thread held earlier still counts.
    return gateChanged.wait_for (lock, std::chrono::milliseconds (timeoutMs), [] { return gateHolding; });
}

void LargeAllocationGate::release()
{
    const std::lock_guard<std::mutex> lock (gateMutex);
    gateReleased = true;
    gateChanged.notify_all();
}

} // namespace vl::test
