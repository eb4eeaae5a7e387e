/*
 * Turns a record of four vectors into a plain view of counts and pointers, checks its indices and
 * releases its blocks. MakeView tests only whether each count fits its vector; whether the index
 * values fit the vertex lists is left to CheckIndices, which a caller has to run separately. The
 * view borrows the record's memory, so it should not be used once Release has run.
 */
#include "BLP/Entries/ObstructionProfileGeometry.h"

#include "Platform/Log.h"

namespace
{
// A count the vector's own storage cannot hold: no storage with elements, or more elements
// than its capacity.
template <class V> bool HoldsItsCount(const V& vector)
{
    // True is the good case: a vector without storage passes with size 0 and fails with 3; with
    // capacity 4, size 4 passes and 5 fails.
    return vector.Data() == nullptr ? vector.Size() == 0 : vector.Size() <= vector.Capacity();
}
} // namespace

void ObstructionProfileGeometry::MakeView(View& view, const ObstructionProfileGeometry& record)
{
    // Cleared first, so a refused record leaves no counts or pointers from an earlier use of
    // `view`.
    view = View{};
    if (!HoldsItsCount(record.m_TriangleVertices) || !HoldsItsCount(record.m_TriangleIndices) ||
        !HoldsItsCount(record.m_PolygonVertices) || !HoldsItsCount(record.m_PolygonIndices))
    {
        Platform::LogPrintf(u"ArtDef.log",
                            "Obstruction profile: counts %u, %u, %u, %u exceed their vectors; the profile is empty\r\n",
                            record.m_TriangleVertices.Size(), record.m_TriangleIndices.Size(),
                            record.m_PolygonVertices.Size(), record.m_PolygonIndices.Size());
        return;
    }
    view.nTriangleVertices = record.m_TriangleVertices.Size();
    view.pTriangleVertices = record.m_TriangleVertices.Data();
    view.nTriangleIndices = record.m_TriangleIndices.Size();
    view.pTriangleIndices = record.m_TriangleIndices.Data();
    view.nPolygonVertices = record.m_PolygonVertices.Size();
    view.pPolygonVertices = record.m_PolygonVertices.Data();
    view.nPolygonIndices = record.m_PolygonIndices.Size();
    view.pPolygonIndices = record.m_PolygonIndices.Data();
}

bool ObstructionProfileGeometry::CheckIndices() const
{
    const uint32_t outline = m_PolygonVertices.Size();
    for (const TZhqUInt2& pair : m_PolygonIndices)
    {
        if (pair.i >= outline || pair.j >= outline)
            return false;
    }
    // Seven indices would leave one over after two triangles and are refused; an empty list
    // passes.
    if (m_TriangleIndices.Size() % 3 != 0)
        return false;
    const uint32_t vertices = m_TriangleVertices.Size();
    for (uint16_t index : m_TriangleIndices)
    {
        if (index >= vertices)
            return false;
    }
    return true;
}

void ObstructionProfileGeometry::Release()
{
    m_PolygonVertices.Release();
    m_PolygonIndices.Release();
    m_TriangleVertices.Release();
    m_TriangleIndices.Release();
}
