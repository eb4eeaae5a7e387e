#pragma once
// A Bezier curve of 3D control points: positions, tangents and headings. Room for 64 points
// lives inside the object, so common curves and their evaluation never allocate.
#include "Types/Math/ZhqVector.h"

#include <cstddef>
#include <cstdint>

namespace Engine
{
class BezierCurve
{
public:
    static constexpr uint32_t kInlinePoints = 64;

    BezierCurve() = default;
    ~BezierCurve();
    BezierCurve(const BezierCurve& other);
    BezierCurve& operator=(const BezierCurve& other);

    // These return false, and change nothing, when the storage cannot grow (a count whose
    // byte size overflows, or no memory).
    bool AddPoint(float x, float y, float z);
    bool AddPoint2D(float x, float y) { return AddPoint(x, y, 0.0f); }
    bool Append(const ZhqVector3* points, size_t count);
    // Room for exactly count points when the capacity is smaller.
    bool Reserve(size_t count);
    // Keeps the storage.
    void Clear() { m_uCount = 0; }

    // De Casteljau's evaluation at t, after `order` difference steps: order 0 is the point
    // on the curve, order 1 the tangent (the derivative divided by count - 1). An empty curve
    // gives (0, 0, 0).
    ZhqVector3 Evaluate(float t, int32_t order) const;
    ZhqVector3 GetPosition(float t) const { return Evaluate(t, 0); }
    // Radians of the tangent in the x-y plane; 0 where the tangent vanishes.
    float GetHeading(float t) const;

    uint32_t GetCount() const { return m_uCount; }
    uint32_t GetCapacity() const { return m_pHeap ? m_uHeapCapacity : kInlinePoints; }
    bool UsesHeap() const { return m_pHeap != nullptr; }
    const ZhqVector3* GetPoints() const { return m_pHeap ? m_pHeap : m_Inline; }

private:
    ZhqVector3* Data() { return m_pHeap ? m_pHeap : m_Inline; }
    bool Grow(size_t needed, bool exact);

    alignas(16) ZhqVector3 m_Inline[kInlinePoints];
    ZhqVector3* m_pHeap = nullptr;
    uint32_t m_uHeapCapacity = 0;
    uint32_t m_uCount = 0;
};
} // namespace Engine
