#pragma once
// The two-dimensional footprint a landmark obstructs: an outline (vertices and index pairs)
// and its triangulation (vertices and a triangle list). A plain record of four vectors.
#include <cstdint>

#include "BLP/Records/BLPVector.h"
#include "Types/Math/ZhqVector.h"

namespace BLP
{
class Package;
}

struct ObstructionProfileGeometry
{
    // The footprint as four (count, elements) pairs pointing into the record.
    struct View
    {
        uint32_t nTriangleVertices = 0;
        const ZhqVector2* pTriangleVertices = nullptr;
        uint32_t nTriangleIndices = 0;
        const uint16_t* pTriangleIndices = nullptr;
        uint32_t nPolygonVertices = 0;
        const ZhqVector2* pPolygonVertices = nullptr;
        uint32_t nPolygonIndices = 0;
        const TZhqUInt2* pPolygonIndices = nullptr;
    };
    // Counts and elements come from the vectors themselves; a vector whose count its storage
    // cannot hold gives an empty view and a line in "ArtDef.log".
    static void MakeView(View& view, const ObstructionProfileGeometry& record);

    // True when every index names a vertex of its own list and the triangle list holds whole
    // triangles (the indices come from package files).
    bool CheckIndices() const;
    // Frees the four blocks unless they lie in package memory.
    void Release();

    BLP::BLPVector<ZhqVector2> m_PolygonVertices;
    BLP::BLPVector<TZhqUInt2> m_PolygonIndices;
    BLP::BLPVector<ZhqVector2> m_TriangleVertices;
    BLP::BLPVector<uint16_t> m_TriangleIndices;
};
static_assert(sizeof(ObstructionProfileGeometry) == 96 &&
                  offsetof(ObstructionProfileGeometry, m_PolygonIndices) == 24 &&
                  offsetof(ObstructionProfileGeometry, m_TriangleVertices) == 48 &&
                  offsetof(ObstructionProfileGeometry, m_TriangleIndices) == 72,
              "obstruction profile layout");
