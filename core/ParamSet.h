#pragma once

#include "core/ParamRows.h"
#include "core/ParamTable.h"

#include <cstdint>

namespace vl
{

namespace detail
{
template <ParamType> struct FieldTypeOf;
template <> struct FieldTypeOf<ParamType::Float> { using type = float; };
template <> struct FieldTypeOf<ParamType::Choice> { using type = int; };
template <> struct FieldTypeOf<ParamType::Bool> { using type = bool; };

template <ParamType T>
constexpr typename FieldTypeOf<T>::type fieldDefault (float tableDefault)
{
    if constexpr (T == ParamType::Bool)
        return tableDefault > 0.5f;
    else if constexpr (T == ParamType::Choice)
        return (int) tableDefault;
    else
        return tableDefault;
}
} // namespace detail

// Every parameter as a plain value: float rows in their units, choice rows as
// the item index, bool rows as bool. Default-constructed it holds the table defaults.
struct ParamSet
{
#define VL_PARAMSET_FIELD(id, name, caption, kindOfValue, textKind, lo, hi, def, log, choices, automatable) \
    detail::FieldTypeOf<ParamType::kindOfValue>::type id = detail::fieldDefault<ParamType::kindOfValue> ((float) (def));
    VL_PARAMETER_ROWS (VL_PARAMSET_FIELD)
#undef VL_PARAMSET_FIELD

    // Where the field of table row `index` lives: exactly one pointer is set
    // (all null for an index outside the table).
    struct FieldPointer
    {
        float* asFloat = nullptr;
        int* asInt = nullptr;
        bool* asBool = nullptr;
    };
    FieldPointer field (int index) noexcept;

    // Field of table row `index` as a float (bools 1/0, choices their index).
    float get (int index) const noexcept;
    // Sets the field of table row `index`: choices round to the nearest index
    // (halves away from zero), bools are value > 0.5; out-of-range rows do nothing.
    void set (int index, float value) noexcept;

    bool operator== (const ParamSet& other) const noexcept;
    bool operator!= (const ParamSet& other) const noexcept { return ! (*this == other); }
};

// FNV-1a style hash of every field's float bit pattern in table order; tells
// whether the current settings are still the ones a snapshot or preset loaded.
uint64_t fingerprint (const ParamSet& params) noexcept;

// The on-switch of module `module` in the chain's numbering (0 EQ ... 8 clipper);
// false outside 0-8.
bool isModuleOn (const ParamSet& params, int module) noexcept;

} // namespace vl
