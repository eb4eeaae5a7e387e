/*
 * Stores a graph series as one flat vertex array plus segments that name ranges of it. Adding a
 * vertex extends the last segment, and breaking the line opens a new one at the current end, so
 * the segment list must never be empty.
 */
#include "KilnUI/Controls/Graph/DataSet.h"

#include "LuaSystem/Exposure/LiveObjects.h"

#include <cstring>

namespace KilnUI
{
DataSet::DataSet(const char* name)
{
    size_t length = name ? std::strlen(name) : 0;
    if (length >= kNameCapacity)
    {
        // Cut at a character boundary: never keep the lead bytes of a split sequence.
        length = kNameCapacity - 1;
        // The byte tested is the first one dropped. If a three-byte character starts at byte 126,
        // length goes from 127 to 126 and the whole character is left out.
        while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0u) == 0x80u)
            --length;
    }
    if (length)
        std::memcpy(m_Name, name, length);
    m_Name[length] = 0;
    m_Segments.push_back(Segment{0, 0});
    LuaSystem::LiveObjects::Register(this, "DataSet");
}

DataSet::~DataSet()
{
    // Script values that still name the set resolve to nothing from now on.
    LuaSystem::LiveObjects::UnregisterAll(this);
}

void DataSet::AddVertex(const ZhqVector2& vertex)
{
    m_Vertices.push_back(vertex);
    ++m_Segments.back().count;
}

void DataSet::AddVertices(const ZhqVector2* vertices, uint32_t count)
{
    BreakLine();
    if (vertices && count)
    {
        m_Vertices.insert(m_Vertices.end(), vertices, vertices + count);
        m_Segments.back().count += count;
    }
    BreakLine();
}

void DataSet::BreakLine()
{
    const uint32_t size = uint32_t(m_Vertices.size());
    // A lone vertex stays in the array, but its segment is overwritten and no longer covers it.
    if (m_Segments.back().count > 1)
        m_Segments.push_back(Segment{size, 0});
    else
        m_Segments.back() = Segment{size, 0};
}

ZhqVector2* DataSet::ReplaceVertices(uint32_t count)
{
    m_Vertices.resize(count);
    m_Segments.assign(1, Segment{0, count});
    BreakLine();
    return m_Vertices.data();
}

void DataSet::Clear()
{
    m_Vertices.clear();
    m_Segments.assign(1, Segment{0, 0});
}
} // namespace KilnUI
