/*
 * Builds, converts, compares, hashes and prints scalar constants held as raw bits plus a kind. The
 * factories store a value's bytes through Make, the As accessors copy them back through Read, and
 * the remaining operations switch on the kind to pick the accessor that matches what was stored.
 * Equality and hashing must follow the same notion of sameness, so a change to one needs the
 * matching change in the other. An unknown kind gets a fixed fallback in each operation instead of
 * an error.
 */
#include "ShaderCompiler/Cisl/ConstantValue.h"

#include "Platform/NumberConversion.h"

#include <cstdio>
#include <cstring>

namespace CISL
{

namespace
{
// Copies the value's bytes into the zeroed 64 bits. A 32-bit value leaves the other four bytes
// zero, so comparing or hashing the whole word stays deterministic.
template <class T> ConstantValue Make(T value, ScalarKind kind)
{
    ConstantValue constant;
    static_assert(sizeof(T) <= sizeof(constant.m_nBits));
    std::memcpy(&constant.m_nBits, &value, sizeof(T));
    constant.m_eKind = kind;
    return constant;
}

// Reads back the bytes Make wrote, without checking the kind: the caller must ask for the stored
// type, since a Double read as int32_t gives four bytes of its pattern and no conversion.
template <class T> T Read(const ConstantValue& value)
{
    T result;
    std::memcpy(&result, &value.m_nBits, sizeof(T));
    return result;
}

bool IsFloatKind(ScalarKind kind)
{
    return kind == ScalarKind::Half || kind == ScalarKind::Float || kind == ScalarKind::Double;
}
} // namespace

ConstantValue ConstantValue::Bool(bool value)
{
    // Widened to 32 bits so that a Bool can be read through AsInt32 and AsUInt32 like the integer
    // kinds.
    return Make<int32_t>(value ? 1 : 0, ScalarKind::Bool);
}
ConstantValue ConstantValue::Int(int32_t value)
{
    return Make(value, ScalarKind::Int);
}
ConstantValue ConstantValue::UInt(uint32_t value)
{
    return Make(value, ScalarKind::UInt);
}
ConstantValue ConstantValue::Half(float value)
{
    // A Half is stored as a full 32-bit float and differs from a Float only in its kind, which is
    // why AsFloat serves both.
    return Make(value, ScalarKind::Half);
}
ConstantValue ConstantValue::Float(float value)
{
    return Make(value, ScalarKind::Float);
}
ConstantValue ConstantValue::Double(double value)
{
    return Make(value, ScalarKind::Double);
}

ConstantValue ConstantValue::Zero(ScalarKind kind)
{
    switch (kind)
    {
    case ScalarKind::Bool:
        return Bool(false);
    case ScalarKind::Int:
        return Int(0);
    case ScalarKind::UInt:
        return UInt(0);
    case ScalarKind::Half:
        return Half(0.0f);
    case ScalarKind::Float:
        return Float(0.0f);
    case ScalarKind::Double:
        return Double(0.0);
    default:
        return ConstantValue{};
    }
}

int32_t ConstantValue::AsInt32() const
{
    return Read<int32_t>(*this);
}
uint32_t ConstantValue::AsUInt32() const
{
    return Read<uint32_t>(*this);
}
float ConstantValue::AsFloat() const
{
    return Read<float>(*this);
}
double ConstantValue::AsDouble() const
{
    return Read<double>(*this);
}

// Int is sign-extended and UInt zero-extended: the bits 0xFFFFFFFF give -1 as Int and 4294967295
// as UInt.
int64_t ConstantValue::AsInteger() const
{
    switch (m_eKind)
    {
    case ScalarKind::Bool:
    case ScalarKind::Int:
        return AsInt32();
    case ScalarKind::UInt:
        return AsUInt32();
    case ScalarKind::Half:
    case ScalarKind::Float:
        return Platform::ClampToInt64(AsFloat());
    case ScalarKind::Double:
        return Platform::ClampToInt64(AsDouble());
    default:
        return 0;
    }
}

bool ConstantValue::IsZero() const
{
    switch (m_eKind)
    {
    case ScalarKind::Bool:
    case ScalarKind::Int:
    case ScalarKind::UInt:
        return AsUInt32() == 0;
    case ScalarKind::Half:
    case ScalarKind::Float:
        return AsFloat() == 0.0f;
    case ScalarKind::Double:
        return AsDouble() == 0.0;
    default:
        return false;
    }
}

// Not the plain negation of IsZero: for an unknown kind both answer false. A NaN counts as
// non-zero, and -0.0 as zero.
bool ConstantValue::IsNonZero() const
{
    switch (m_eKind)
    {
    case ScalarKind::Bool:
    case ScalarKind::Int:
    case ScalarKind::UInt:
        return AsUInt32() != 0;
    case ScalarKind::Half:
    case ScalarKind::Float:
        return AsFloat() != 0.0f;
    case ScalarKind::Double:
        return AsDouble() != 0.0;
    default:
        return false;
    }
}

ConstantValue ConstantValue::Convert(const ConstantValue& value, ScalarKind kind)
{
    const ScalarKind from = value.m_eKind;
    const bool fromFloat = IsFloatKind(from);
    const bool known = static_cast<int>(from) >= 0 && static_cast<int>(from) < kScalarKindCount;
    if (!known)
        return Bool(false);
    // Every source read as a double is exact: 32-bit integers and floats both fit.
    double real = 0.0;
    if (from == ScalarKind::Double)
        real = value.AsDouble();
    else if (fromFloat)
        real = value.AsFloat();
    else if (from == ScalarKind::UInt)
        real = value.AsUInt32();
    else
        real = value.AsInt32();
    switch (kind)
    {
    case ScalarKind::Bool:
        // Tests the source itself and not a truncated integer, so 0.5 becomes true.
        return Bool(value.IsNonZero());
    case ScalarKind::Int:
        // Integer sources keep their 32 bits and skip the double: 3000000000u becomes -1294967296,
        // and -1 converted to UInt becomes 4294967295.
        return Int(fromFloat ? Platform::TruncateToInt32(real) : static_cast<int32_t>(value.AsUInt32()));
    case ScalarKind::UInt:
        return UInt(fromFloat ? Platform::WrapToUInt32(real) : value.AsUInt32());
    case ScalarKind::Half:
        return Half(Platform::NarrowToFloat(real));
    case ScalarKind::Float:
        return Float(Platform::NarrowToFloat(real));
    case ScalarKind::Double:
        return Double(real);
    default:
        return Bool(false);
    }
}

bool ConstantValue::Equals(const ConstantValue& a, const ConstantValue& b)
{
    if (a.m_eKind != b.m_eKind)
        return false;
    switch (a.m_eKind)
    {
    case ScalarKind::Bool:
    case ScalarKind::Int:
    case ScalarKind::UInt:
        return a.AsUInt32() == b.AsUInt32();
    case ScalarKind::Half:
    case ScalarKind::Float:
        // The numeric test makes 0.0 equal -0.0; the bit test lets a NaN equal its own copy, which
        // the numeric test alone would refuse.
        return a.AsFloat() == b.AsFloat() || a.AsUInt32() == b.AsUInt32();
    case ScalarKind::Double:
        return a.AsDouble() == b.AsDouble() || a.m_nBits == b.m_nBits;
    default:
        return a.m_nBits == b.m_nBits;
    }
}

uint64_t ConstantValue::Hash() const
{
    uint64_t key = 0;
    switch (m_eKind)
    {
    case ScalarKind::Bool:
    case ScalarKind::Int:
    case ScalarKind::UInt:
        key = AsUInt32();
        break;
    case ScalarKind::Half:
    case ScalarKind::Float:
        // Both zeros must share a key because Equals treats them as equal, though -0.0 has the
        // bits 0x80000000. A NaN fails this test and keeps its bits.
        key = AsFloat() == 0.0f ? 0 : AsUInt32();
        break;
    case ScalarKind::Double:
        key = AsDouble() == 0.0 ? 0 : m_nBits;
        break;
    default:
        key = m_nBits;
        break;
    }
    // A 64-bit finaliser: neighbouring literals land far apart.
    key ^= static_cast<uint64_t>(static_cast<uint32_t>(m_eKind)) << 56;
    // Each step is reversible on 64 bits (a shifted xor, or a multiplication by an odd number), so
    // different keys never end in the same hash.
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdull;
    key ^= key >> 33;
    key *= 0xc4ceb9fe1a85ec53ull;
    key ^= key >> 33;
    return key;
}

// The output is cut to size. Floating kinds print six decimals, so 0.0000001 as a Float reads
// "0.000000f" and the text cannot stand in for the value.
void ConstantValue::Print(char* buffer, size_t size) const
{
    switch (m_eKind)
    {
    case ScalarKind::Bool:
        std::snprintf(buffer, size, "%s", AsUInt32() ? "true" : "false");
        break;
    case ScalarKind::Int:
        std::snprintf(buffer, size, "%d", AsInt32());
        break;
    case ScalarKind::UInt:
        std::snprintf(buffer, size, "%uu", AsUInt32());
        break;
    case ScalarKind::Half:
        std::snprintf(buffer, size, "%fh", static_cast<double>(AsFloat()));
        break;
    case ScalarKind::Float:
        std::snprintf(buffer, size, "%ff", static_cast<double>(AsFloat()));
        break;
    case ScalarKind::Double:
        std::snprintf(buffer, size, "%f", AsDouble());
        break;
    default:
        std::snprintf(buffer, size, "???");
        break;
    }
}

} // namespace CISL
