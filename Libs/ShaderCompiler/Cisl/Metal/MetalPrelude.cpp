/*
 * Holds the Metal support text as one raw string and hands out a pointer to it. Inside the text,
 * _CISL_row_matrix keeps R rows of C components and turns into a real Metal matrix by swapping
 * indices, result[c][r] = rows[r][c], so multiplication can reuse Metal's own operators.
 * float4x3_row, for example, stores three float4 rows and converts to a float4x3 of four
 * three-component columns. The read and assign helpers are overloaded for both layouts, which lets
 * one call spelling serve either. The half helpers work on the low 16 bits: 0x3C00 widens to 1.0,
 * and 1.0 narrows back to 0x3C00.
 */
#include "ShaderCompiler/Cisl/Metal/MetalPrelude.h"

namespace CISL
{
namespace
{

// Matrices print with their column count first (a CISL matrix of R rows and C columns is
// Metal's CxR). A "_row" matrix keeps its R rows as stored in a row-major constant buffer.
constexpr const char kPrelude[] = R"(#include <metal_stdlib>
using namespace metal;

template <typename T, int C, int R> struct _CISL_row_matrix
{
    vec<T, C> rows[R];

    operator matrix<T, C, R>() const
    {
        matrix<T, C, R> result;
        for (int c = 0; c < C; ++c)
            for (int r = 0; r < R; ++r)
                result[c][r] = rows[r][c];
        return result;
    }
};

typedef _CISL_row_matrix<float, 2, 2> float2x2_row;
typedef _CISL_row_matrix<float, 2, 3> float2x3_row;
typedef _CISL_row_matrix<float, 2, 4> float2x4_row;
typedef _CISL_row_matrix<float, 3, 2> float3x2_row;
typedef _CISL_row_matrix<float, 3, 3> float3x3_row;
typedef _CISL_row_matrix<float, 3, 4> float3x4_row;
typedef _CISL_row_matrix<float, 4, 2> float4x2_row;
typedef _CISL_row_matrix<float, 4, 3> float4x3_row;
typedef _CISL_row_matrix<float, 4, 4> float4x4_row;
typedef _CISL_row_matrix<half, 2, 2> half2x2_row;
typedef _CISL_row_matrix<half, 2, 3> half2x3_row;
typedef _CISL_row_matrix<half, 2, 4> half2x4_row;
typedef _CISL_row_matrix<half, 3, 2> half3x2_row;
typedef _CISL_row_matrix<half, 3, 3> half3x3_row;
typedef _CISL_row_matrix<half, 3, 4> half3x4_row;
typedef _CISL_row_matrix<half, 4, 2> half4x2_row;
typedef _CISL_row_matrix<half, 4, 3> half4x3_row;
typedef _CISL_row_matrix<half, 4, 4> half4x4_row;

template <typename T, int C, int R>
inline vec<T, R> operator*(_CISL_row_matrix<T, C, R> m, vec<T, C> v)
{
    return matrix<T, C, R>(m) * v;
}
template <typename T, int C, int R>
inline vec<T, C> operator*(vec<T, R> v, _CISL_row_matrix<T, C, R> m)
{
    return v * matrix<T, C, R>(m);
}

// Row i of a matrix, as the source language indexes it.
template <typename T, int C, int R> inline vec<T, C> _CISL_read_row(matrix<T, C, R> m, uint i)
{
    vec<T, C> row;
    for (int c = 0; c < C; ++c)
        row[c] = m[c][i];
    return row;
}
template <typename T, int C, int R> inline vec<T, C> _CISL_read_row(_CISL_row_matrix<T, C, R> m, uint i)
{
    return m.rows[i];
}

template <typename T, int C, int R> inline void _CISL_matrix_assign(thread matrix<T, C, R>& target, matrix<T, C, R> value)
{
    target = value;
}
template <typename T, int C, int R>
inline void _CISL_matrix_assign(threadgroup matrix<T, C, R>& target, matrix<T, C, R> value)
{
    target = value;
}
template <typename T, int C, int R>
inline void _CISL_matrix_assign(thread _CISL_row_matrix<T, C, R>& target, matrix<T, C, R> value)
{
    for (int r = 0; r < R; ++r)
        target.rows[r] = _CISL_read_row(value, r);
}

// The low 16 bits of each component as a half, widened; and a float narrowed to those bits.
inline float _CISL_fp16to32(uint bits)
{
    return float(as_type<half>(ushort(bits & 0xFFFFu)));
}
template <int N> inline vec<float, N> _CISL_fp16to32(vec<uint, N> bits)
{
    vec<float, N> result;
    for (int i = 0; i < N; ++i)
        result[i] = _CISL_fp16to32(bits[i]);
    return result;
}
inline uint _CISL_fp32to16(float value)
{
    return uint(as_type<ushort>(half(value)));
}
template <int N> inline vec<uint, N> _CISL_fp32to16(vec<float, N> value)
{
    vec<uint, N> result;
    for (int i = 0; i < N; ++i)
        result[i] = _CISL_fp32to16(value[i]);
    return result;
}

// Bit casts of scalars and vectors of 32-bit components.
template <typename T> inline float _CISL_AsFloat(T bits)
{
    return as_type<float>(bits);
}
template <typename T, int N> inline vec<float, N> _CISL_AsFloat(vec<T, N> bits)
{
    return as_type<vec<float, N>>(bits);
}
template <typename T> inline int _CISL_AsInt(T bits)
{
    return as_type<int>(bits);
}
template <typename T, int N> inline vec<int, N> _CISL_AsInt(vec<T, N> bits)
{
    return as_type<vec<int, N>>(bits);
}
template <typename T> inline uint _CISL_AsUInt(T bits)
{
    return as_type<uint>(bits);
}
template <typename T, int N> inline vec<uint, N> _CISL_AsUInt(vec<T, N> bits)
{
    return as_type<vec<uint, N>>(bits);
}

)";

} // namespace

// The text has to stand before the printed program, since it brings in metal_stdlib, the using
// directive and the types that the program names. The typedef names are a contract with
// MetalPrinter::PrintType, which builds the same spelling from element name, column count, row
// count and "_row". A new element type or size printed with the row option therefore needs a
// typedef here as well, or the Metal compiler meets an unknown type.
const char* GetMetalPrelude()
{
    // The literal has static storage, so the pointer stays valid for the whole run, callers must
    // not free it, and repeated calls give the same address.
    return kPrelude;
}

} // namespace CISL
