/*
 * Gives the generated header its vector, matrix, handle and package base types as plain arrays,
 * integers and empty structs, with no maths behind them.
 */
#pragma once
#include "platform_BaseTypes.h"
#include "Types/Math/ZhqMatrixRow.h"
#include "Types/Math/ZhqVector.h"

template <int N> struct ZhqStubVector
{
    float v[N];
};
template <int N> struct ZhqStubInts
{
    int32 v[N];
};
typedef ZhqStubInts<2> ZhqInt2;
typedef ZhqStubInts<3> ZhqInt3;
typedef ZhqStubInts<4> ZhqInt4;
// The unsigned names are the signed types again, so an overload cannot tell ZhqUInt2 from ZhqInt2.
typedef ZhqStubInts<2> ZhqUInt2;
typedef ZhqStubInts<3> ZhqUInt3;
typedef ZhqStubInts<4> ZhqUInt4;
typedef ZhqStubVector<3> ZhqVector1x3Col;
typedef ZhqStubVector<16> ZhqMatrixCol;
typedef ZhqStubVector<6> ZhqMatrix3x2;
typedef ZhqStubVector<6> ZhqMatrix2x3Col;
typedef ZhqStubVector<12> ZhqMatrix4x3;
typedef ZhqStubVector<12> ZhqMatrix3x4Col;
typedef ZhqStubVector<12> ZhqMatrix3x4;
typedef ZhqStubVector<12> ZhqMatrix4x3Col;
typedef ZhqStubVector<2> ZhqVector2_16f;
typedef ZhqStubVector<4> ZhqVector4_16f;

namespace Primitives
{
typedef uint16 ConstantSetHandle;
// Declared without a body, so a format that has no specialization of its own fails to compile when
// used by value.
template <int Format> struct VStruct;
} // namespace Primitives

namespace Graphics
{
struct TextureEntry
{
    uint32 slot;
};
struct ZhqShaderPackageInstanceView
{
};
struct ZhqComputePackageInstanceView
{
};
struct ConstantSetVariable
{
    const char* name;
    uint32 offset;
    uint32 size;
};
} // namespace Graphics
