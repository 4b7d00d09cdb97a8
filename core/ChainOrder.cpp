/*
 * Creates and validates module orders and packs them into one integer, which ChainRunner can read
 * from a single atomic. unpackOrder checks nothing and a field can hold up to 15, so isValidOrder
 * must pass before the values serve as indices.
 */
#include "core/ChainOrder.h"

namespace vl
{

ChainOrder defaultChainOrder() noexcept
{
    ChainOrder order {};
    for (int i = 0; i < kNumModules; ++i)
        order[(std::size_t) i] = i;
    return order;
}

bool isValidOrder (const ChainOrder& order) noexcept
{
    unsigned seen = 0;
    for (int m : order)
    {
        // The range test comes first because shifting by a negative count is undefined.
        if (m < 0 || m >= kNumModules || (seen & (1u << m)) != 0)
            return false;
        seen |= 1u << m;
    }
    return true;
}

uint64_t packOrder (const ChainOrder& order) noexcept
{
    uint64_t packed = 0;
    for (std::size_t i = 0; i < order.size(); ++i)
        packed |= (uint64_t) (order[i] & 0xf) << (4 * i);
    return packed;
}

ChainOrder unpackOrder (uint64_t packed) noexcept
{
    ChainOrder order {};
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = (int) ((packed >> (4 * i)) & 0xf);
    return order;
}

} // namespace vl
