/*
 * Lists the members of the small math types for reflection and pins their sizes and some offsets
 * with static asserts. A change to a checked size or offset stops the build instead of silently
 * shifting the stored bytes.
 */
#pragma once
// Reflection of the engine's small value types, as they are stored in packages.
#include "Serialization/Reflect.h"
#include "Types/Math/Bounds.h"
#include "Types/Math/SphericalHarmonics.h"
#include "Types/Math/ZhqMatrixRow.h"
#include "Types/Math/ZhqVector.h"
#include "Types/String/Global.h"

#include <cstddef>

AUREVANT_REFLECT(ZhqVector2, void, AUREVANT_FIELD(x) AUREVANT_FIELD(y))
AUREVANT_REFLECT(ZhqVector3, void, AUREVANT_FIELD(x) AUREVANT_FIELD(y) AUREVANT_FIELD(z))
AUREVANT_REFLECT(ZhqVector4, void, AUREVANT_FIELD(x) AUREVANT_FIELD(y) AUREVANT_FIELD(z) AUREVANT_FIELD(w))
// The integer pairs are known by their reflected names.
AUREVANT_REFLECT_NAMED(TZhqInt2, "ZhqInt2", void, AUREVANT_FIELD(i) AUREVANT_FIELD(j))
AUREVANT_REFLECT_NAMED(TZhqUInt2, "ZhqUInt2", void, AUREVANT_FIELD(i) AUREVANT_FIELD(j))
AUREVANT_REFLECT(ZhqRect, void, AUREVANT_FIELD(m_v2Min) AUREVANT_FIELD(m_v2Max))
AUREVANT_REFLECT(ZhqBoundBox, void, AUREVANT_FIELD(m_v3Min) AUREVANT_FIELD(m_v3Max))
AUREVANT_REFLECT(ZhqMatrixRow, void,
                 AUREVANT_FIELD(mRow0) AUREVANT_FIELD(mRow1) AUREVANT_FIELD(mRow2) AUREVANT_FIELD(mRow3))
AUREVANT_REFLECT(Types::SHQuadratic_RGB, void,
                 AUREVANT_FIELD(R0) AUREVANT_FIELD(R1) AUREVANT_FIELD(G0) AUREVANT_FIELD(G1) AUREVANT_FIELD(B0)
                     AUREVANT_FIELD(B1) AUREVANT_FIELD(DC))

static_assert(sizeof(Types::SHQuadratic_RGB) == 112 && offsetof(Types::SHQuadratic_RGB, DC) == 96,
              "spherical harmonics record layout");
// Four rows of 16 bytes, so the last one starts at 3 * 16 = 48.
static_assert(sizeof(ZhqMatrixRow) == 64 && offsetof(ZhqMatrixRow, mRow3) == 48, "matrix layout");
// ZhqVector3 must stay at 12 bytes: rounding it up to 16 would move m_v3Max in the box below from
// 12 to 16.
static_assert(sizeof(ZhqVector2) == 8 && sizeof(ZhqVector3) == 12 && sizeof(ZhqVector4) == 16, "vector layouts");
static_assert(sizeof(TZhqInt2) == 8 && sizeof(TZhqUInt2) == 8 && offsetof(TZhqUInt2, j) == 4, "integer pair layouts");
static_assert(sizeof(ZhqRect) == 16 && offsetof(ZhqRect, m_v2Max) == 8, "rectangle layout");
// Two packed 12-byte vectors: 2 * 12 = 24, with no gap between them.
static_assert(sizeof(ZhqBoundBox) == 24 && offsetof(ZhqBoundBox, m_v3Max) == 12, "box layout");
// Holds only where pointers are 8 bytes wide, so a 32-bit build stops here.
static_assert(sizeof(String::Global) == 8, "interned strings are one pointer");
