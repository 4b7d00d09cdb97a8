/*
 * Feeds a stereo ramp longer than the ring through write in chunks, then checks that readLatest
 * returns the newest n samples in order.
 */
#include "core/HistoryRing.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

TEST (HistoryRing, ReadsTheLatestSamplesOldestFirstAcrossTheWrap)
{
    vl::HistoryRing ring;
    const int total = vl::HistoryRing::kSize + 1000; // wraps once
    std::vector<float> left ((size_t) total), right ((size_t) total);
    for (int i = 0; i < total; ++i)
    {
        left[(size_t) i] = (float) i;
        // Opposite sign to the left, so swapped channels would fail the comparison.
        right[(size_t) i] = (float) -i;
    }

    {
        // Scoped to the writes alone, because the vectors created further down allocate too.
        vl::test::ScopedAllocationCounter counter;
        for (int pos = 0; pos < total; pos += 512)
            ring.write (left.data() + pos, right.data() + pos, std::min (512, total - pos));
        EXPECT_EQ (counter.allocations(), 0u);
    }
    EXPECT_EQ (ring.writeCount(), (uint32_t) total);

    for (int n : { 1, 700, 2000, vl::HistoryRing::kSize })
    {
        std::vector<float> l ((size_t) n), r ((size_t) n);
        ring.readLatest (l.data(), r.data(), n);
        for (int i = 0; i < n; ++i)
        {
            // Each sample equals its index: n = 1 expects total - 1, and n = kSize starts at 1000,
            // the oldest sample not overwritten.
            ASSERT_EQ (l[(size_t) i], (float) (total - n + i)) << n;
            ASSERT_EQ (r[(size_t) i], (float) -(total - n + i)) << n;
        }
    }

    // Before anything is written the ring reads zeros.
    vl::HistoryRing fresh;
    // Prefilled with ones so that a read that leaves the buffers untouched fails.
    std::vector<float> l (4, 1.0f), r (4, 1.0f);
    fresh.readLatest (l.data(), r.data(), 4);
    EXPECT_EQ (l, std::vector<float> (4, 0.0f));
}

} // namespace
