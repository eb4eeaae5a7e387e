/*
 * Supplies the path character type, a string copy and the path literal macro.
 */
#pragma once
#include "platform_BaseTypes.h"

namespace Types
{
typedef char IOPath;
}
namespace String
{
inline void Copy(Types::IOPath* to, uint size, const Types::IOPath* from)
{
    std::strncpy(to, from, size);
}
} // namespace String
#define IOPathLiteral(text) text
