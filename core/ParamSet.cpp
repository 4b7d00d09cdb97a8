/*
 * Reaches a ParamSet's named fields by table index, through member pointers generated from the
 * same parameter rows as the struct. Writes go through field(), which points into the object
 * itself, while get() flattens the three field types to float. Equality and the fingerprint are
 * built on get(), so a new row joins them by itself; the switch in isModuleOn is kept by hand.
 */
#include "core/ParamSet.h"

#include <cmath>
#include <cstring>

namespace vl
{

namespace
{
struct FieldRef
{
    float ParamSet::*asFloat = nullptr;
    int ParamSet::*asInt = nullptr;
    bool ParamSet::*asBool = nullptr;
};

constexpr FieldRef makeRef (float ParamSet::*f) { return { f, nullptr, nullptr }; }
constexpr FieldRef makeRef (int ParamSet::*i) { return { nullptr, i, nullptr }; }
constexpr FieldRef makeRef (bool ParamSet::*b) { return { nullptr, nullptr, b }; }

// Row i of the list lands at index i. kNumParameters must equal the row count: extra rows fail to
// compile, and missing ones would leave entries with three null pointers, which get() and field()
// would take for bools.
const std::array<FieldRef, kNumParameters> kFields {
#define VL_FIELD_REF(id, ...) makeRef (&ParamSet::id),
    VL_PARAMETER_ROWS (VL_FIELD_REF)
#undef VL_FIELD_REF
};
} // namespace

ParamSet::FieldPointer ParamSet::field (int index) noexcept
{
    if (index < 0 || index >= kNumParameters)
        return {};
    const auto& ref = kFields[(size_t) index];
    if (ref.asFloat != nullptr)
        return { &(this->*ref.asFloat), nullptr, nullptr };
    if (ref.asInt != nullptr)
        return { nullptr, &(this->*ref.asInt), nullptr };
    return { nullptr, nullptr, &(this->*ref.asBool) };
}

float ParamSet::get (int index) const noexcept
{
    if (index < 0 || index >= kNumParameters)
        return 0.0f;
    const auto& ref = kFields[(size_t) index];
    if (ref.asFloat != nullptr)
        return this->*ref.asFloat;
    if (ref.asInt != nullptr)
        return (float) (this->*ref.asInt);
    return (this->*ref.asBool) ? 1.0f : 0.0f;
}

void ParamSet::set (int index, float value) noexcept
{
    // An index outside the table gives three null pointers, so no branch below runs.
    const auto target = field (index);
    if (target.asFloat != nullptr)
        *target.asFloat = value;
    else if (target.asInt != nullptr)
        *target.asInt = (int) std::lround (value);
    else if (target.asBool != nullptr)
        *target.asBool = value > 0.5f;
}

bool ParamSet::operator== (const ParamSet& other) const noexcept
{
    for (int i = 0; i < kNumParameters; ++i)
        if (get (i) != other.get (i))
            return false;
    return true;
}

uint64_t fingerprint (const ParamSet& params) noexcept
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (int i = 0; i < kNumParameters; ++i)
    {
        const float value = params.get (i);
        uint32_t bits = 0;
        // Hashing the bits is stricter than operator==: 0.0 and -0.0 compare equal but give
        // different fingerprints.
        std::memcpy (&bits, &value, sizeof (bits));
        h = (h ^ bits) * 0x100000001b3ull;
    }
    return h;
}

bool isModuleOn (const ParamSet& params, int module) noexcept
{
    switch (module)
    {
        case 0: return params.eq_on;
        case 1: return params.de_on;
        case 2: return params.rs_on;
        case 3: return params.bc_on;
        case 4: return params.mb_on;
        case 5: return params.tr_on;
        case 6: return params.sa_on;
        case 7: return params.st_on;
        case 8: return params.cl_on;
        default: return false;
    }
}

} // namespace vl
