#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vl
{

// Fixed module numbering; also the default chain order.
enum ModuleIndex
{
    kEq = 0,
    kDynEq,
    kResonance,
    kBusComp,
    kMultiband,
    kTransient,
    kSaturation,
    kStereo,
    kClipper,
    kNumModules
};

// Each module's on-parameter, in module-index order.
inline constexpr const char* kModuleOnIds[kNumModules] = {
    "eq_on", "de_on", "rs_on", "bc_on", "mb_on", "tr_on", "sa_on", "st_on", "cl_on"
};

using ChainOrder = std::array<int, kNumModules>;

ChainOrder defaultChainOrder() noexcept;

// Every value in 0-8 and none twice.
bool isValidOrder (const ChainOrder& order) noexcept;

// Nine 4-bit fields: bits 4i..4i+3 hold the module at position i.
uint64_t packOrder (const ChainOrder& order) noexcept;
ChainOrder unpackOrder (uint64_t packed) noexcept;

} // namespace vl
