#pragma once
// A scalar constant: 64 value bits and the kind that says how to read them.
#include "ShaderCompiler/Cisl/Types.h"

#include <cstddef>
#include <cstdint>

namespace CISL
{

struct ConstantValue
{
    uint64_t m_nBits = 0;
    ScalarKind m_eKind = ScalarKind::Invalid;

    static ConstantValue Bool(bool value);
    static ConstantValue Int(int32_t value);
    static ConstantValue UInt(uint32_t value);
    static ConstantValue Half(float value);
    static ConstantValue Float(float value);
    static ConstantValue Double(double value);
    // The zero of a kind; Invalid for an unknown one.
    static ConstantValue Zero(ScalarKind kind);

    // Non-zero to bool gives 1, floats to the integer kinds truncate (NaN and values that do
    // not fit give the machine conversion's result), an unknown kind gives bool 0.
    static ConstantValue Convert(const ConstantValue& value, ScalarKind kind);
    // Same kind and equal values: floats compare as numbers (0.0 equals -0.0), and a NaN
    // equals only a NaN of the same bits.
    static bool Equals(const ConstantValue& a, const ConstantValue& b);
    // Equal values give equal hashes.
    uint64_t Hash() const;

    int32_t AsInt32() const;
    uint32_t AsUInt32() const;
    float AsFloat() const;
    double AsDouble() const;
    // The value as an integer, floats truncated.
    int64_t AsInteger() const;
    bool IsZero() const;
    bool IsNonZero() const;
    // "true", "3", "3u", "1.500000h", "1.500000f", "1.500000", "???".
    void Print(char* buffer, size_t size) const;
};

} // namespace CISL
