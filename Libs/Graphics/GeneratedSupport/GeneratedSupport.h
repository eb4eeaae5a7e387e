#pragma once
// What the compiler's generated C++ (ShaderAutoGen.h and .cpp) names of the engine, in the
// names it prints: base types, path texts, files and memory. Only aliases, records and inline
// forwards to our own headers; the generated module alone has this folder on its include path
// (the headers it includes by name, each a line including one of these).
#include "Platform/Memory.h"
#include "Platform/CString.h"
#include "Platform/File.h"
#include "Platform/FileOps.h"
#include "Platform/MemoryBuffer.h"
#include "Platform/Utf.h"
#include "Platform/WholeFile.h"
#include "Types/Math/ZhqMatrixRow.h"
#include "Types/Math/ZhqVector.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

typedef uint8_t uint8;
typedef uint16_t uint16;
typedef uint32_t uint32;
typedef uint64_t uint64;
typedef int8_t int8;
typedef int16_t int16;
typedef int32_t int32;
typedef unsigned int uint;
typedef unsigned char byte;

#define MAX_UNSIGNED_INT 0xFFFFFFFFu
#ifndef MAX_PATH
#define MAX_PATH 260
#endif
#define Platform_Assert(condition) ((condition) ? (void)0 : std::abort())
#define Platform_AssertMsg(condition, message) ((condition) ? (void)0 : std::abort())
#define Platform_StaticAssert(condition, name) static_assert(condition, #name)
#define Platform_StaticAssertFuncScope(condition, name) static_assert(condition, #name)
#define OMB_ALIGN(n) alignas(n)
#define OMB_ALIGN_BEGIN(n) alignas(n)
#define OMB_ALIGN_END(n)
#define IOPathLiteral(text) u"" text

// Vector and matrix types the constant-set structs use that our math headers do not have.
template <int N> struct ZhqGeneratedFloats
{
    float v[N];
};
template <int N> struct ZhqGeneratedInts
{
    int32 v[N];
};
typedef ZhqGeneratedInts<2> ZhqInt2;
typedef ZhqGeneratedInts<3> ZhqInt3;
typedef ZhqGeneratedInts<4> ZhqInt4;
typedef ZhqGeneratedInts<2> ZhqUInt2;
typedef ZhqGeneratedInts<3> ZhqUInt3;
typedef ZhqGeneratedInts<4> ZhqUInt4;
typedef ZhqGeneratedFloats<3> ZhqVector1x3Col;
typedef ZhqGeneratedFloats<16> ZhqMatrixCol;
typedef ZhqGeneratedFloats<6> ZhqMatrix3x2;
typedef ZhqGeneratedFloats<6> ZhqMatrix2x3Col;
typedef ZhqGeneratedFloats<12> ZhqMatrix4x3;
typedef ZhqGeneratedFloats<12> ZhqMatrix3x4Col;
typedef ZhqGeneratedFloats<12> ZhqMatrix3x4;
typedef ZhqGeneratedFloats<12> ZhqMatrix4x3Col;
typedef ZhqGeneratedFloats<2> ZhqVector2_16f;
typedef ZhqGeneratedFloats<4> ZhqVector4_16f;

namespace Types
{
typedef char16_t IOPath; // our folders are UTF-16, as the registry's init parameters
}

namespace String
{
inline void Copy(Types::IOPath* to, uint size, const Types::IOPath* from)
{
    uint i = 0;
    for (; size > 0 && i + 1 < size && from[i] != 0; ++i)
        to[i] = from[i];
    if (size > 0)
        to[i] = 0;
}
} // namespace String

namespace Path
{
// folder + '/' + name into out (cut to size); an empty folder is the current one.
inline void Concat(const Types::IOPath* folder, const Types::IOPath* name, Types::IOPath* out, uint size)
{
    uint n = 0;
    for (uint i = 0; folder && folder[i] != 0 && n + 1 < size; ++i)
        out[n++] = folder[i];
    if (n > 0 && out[n - 1] != u'/' && n + 1 < size)
        out[n++] = u'/';
    for (uint i = 0; name && name[i] != 0 && n + 1 < size; ++i)
        out[n++] = name[i];
    if (size > 0)
        out[n] = 0;
}
} // namespace Path

namespace Platform
{
// The generated init allocates the whole size at once: a file past any package's size is
// reported as empty, so its read fails.
inline int GetFileInfo(const Types::IOPath* path, FileInfo* info)
{
    constexpr uint64 kMaxBytes = 256ull << 20;
    const int result = GetFileInfo(path, *info);
    if (info->m_uiSize > kMaxBytes)
        info->m_uiSize = 0;
    return result;
}

inline size_t strlen(const Types::IOPath* text)
{
    size_t n = 0;
    while (text && text[n] != 0)
        ++n;
    return n;
}
inline int stricmp(const char* a, const char* b)
{
    return strcasecmp(a, b);
}
} // namespace Platform

namespace Primitives
{
typedef uint16 ConstantSetHandle;
// A vertex format's record; the generated header specialises it per format.
template <int Format> struct VStruct;
inline constexpr uint32 MAXSURFACETEXTURES = 31;
} // namespace Primitives
