#pragma once
// Stand-in for the generated code's support headers: just enough of the engine's names for a
// generated header and its lookups to compile on their own.
#include <cstdint>
#include <cstdlib>
#include <cstring>

typedef uint8_t uint8;
typedef uint16_t uint16;
typedef uint32_t uint32;
typedef int8_t int8;
typedef int16_t int16;
typedef int32_t int32;
typedef unsigned int uint;
typedef unsigned char byte;

#define MAX_UNSIGNED_INT 0xFFFFFFFFu
#define MAX_PATH 260
#define Platform_Assert(condition) ((condition) ? (void)0 : std::abort())
#define OMB_ALIGN(n) alignas(n)
#define OMB_ALIGN_BEGIN(n) alignas(n)
#define OMB_ALIGN_END(n)
