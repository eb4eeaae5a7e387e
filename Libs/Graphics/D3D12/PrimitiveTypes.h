// The draw states' primitive types as the translators read them: a state's primitive count
// times the vertices of one primitive is the draw's vertex count. Types past the table draw
// nothing. The direct and the prepared (hybrid) translation share it, so both count alike.
#pragma once

#include <cstdint>

namespace Graphics
{
constexpr uint32_t kPrimitiveTypes = 6;
constexpr uint32_t kVerticesPerPrimitive[kPrimitiveTypes] = {3, 2, 1, 4, 3, 2};
} // namespace Graphics
