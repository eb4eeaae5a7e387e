#pragma once
// The kind of a package value. Its eleven names are registered as "BLP::ValueType"; 11, one
// past the last, means no kind and has no name.
#include <cstdint>

namespace BLP
{
enum class ValueType : int32_t
{
    FLOAT = 0,
    INT = 1,
    BOOL = 2,
    RGB = 3,
    STRING = 4,
    OBJECT = 5, // no package value has this kind
    COORD2D = 6,
    COORD3D = 7,
    BLP_ENTRY = 8,
    ARTDEF_REF = 9,
    COLLECTION = 10,
    NONE = 11,
};
} // namespace BLP
