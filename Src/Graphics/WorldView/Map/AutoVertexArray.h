#pragma once
// Where clients prepare an operand: a vertex array with a few slots inside the object, so the
// usual small footprint costs no heap allocation.

#include "Graphics/WorldView/Map/PolygonSet.h"

#include "Platform/Memory.h"

#include <cstdint>
#include <cstring>

template <uint32_t InlineSlots> class AutoVertexArray
{
public:
    AutoVertexArray() = default;
    ~AutoVertexArray()
    {
        if (m_data != Inline())
            Platform::Free(m_data);
    }
    AutoVertexArray(const AutoVertexArray&) = delete;
    AutoVertexArray& operator=(const AutoVertexArray&) = delete;

    // Room for n vertices: the inline slots when they fit the first time, the heap after;
    // growth goes to the larger of n and twice the capacity. False when the heap refuses.
    bool Reserve(uint32_t n)
    {
        if (n <= m_capacity)
            return true;
        if (!m_data && n <= InlineSlots)
        {
            m_data = Inline();
            m_capacity = InlineSlots;
            return true;
        }
        const uint32_t doubled = m_capacity > UINT32_MAX / 2 ? UINT32_MAX : m_capacity * 2;
        const uint32_t capacity = n > doubled ? n : doubled;
        auto* grown =
            static_cast<PolygonVertex*>(Platform::Allocate(static_cast<size_t>(capacity) * sizeof(PolygonVertex)));
        if (!grown)
            return false;
        if (m_count)
            std::memcpy(grown, m_data, static_cast<size_t>(m_count) * sizeof(PolygonVertex));
        if (m_data && m_data != Inline())
            Platform::Free(m_data);
        m_data = grown;
        m_capacity = capacity;
        return true;
    }

    // New entries start at the origin.
    bool Resize(uint32_t n)
    {
        if (!Reserve(n))
            return false;
        for (uint32_t i = m_count; i < n; ++i)
        {
            m_data[i].x = 0.0f;
            m_data[i].y = 0.0f;
        }
        m_count = n;
        return true;
    }

    bool PushBack(float x, float y, uint32_t packed = 0)
    {
        if (!Reserve(m_count + 1))
            return false;
        m_data[m_count++] = PolygonVertex{x, y, packed};
        return true;
    }

    PolygonVertex* Data() { return m_data; }
    const PolygonVertex* Data() const { return m_data; }
    uint32_t Count() const { return m_count; }
    uint32_t Capacity() const { return m_capacity; }
    bool IsInline() const { return m_data == Inline(); }
    PolygonVertex& operator[](uint32_t i) { return m_data[i]; }
    PolygonContour AsContour() { return PolygonContour{m_count, m_data}; }

private:
    PolygonVertex* Inline() { return reinterpret_cast<PolygonVertex*>(m_slots); }
    const PolygonVertex* Inline() const { return reinterpret_cast<const PolygonVertex*>(m_slots); }

    alignas(16) unsigned char m_slots[InlineSlots * sizeof(PolygonVertex)];
    PolygonVertex* m_data = nullptr;
    uint32_t m_capacity = 0;
    uint32_t m_count = 0;
};

using AutoVertexArray4 = AutoVertexArray<4>;
using AutoVertexArray256 = AutoVertexArray<256>;
