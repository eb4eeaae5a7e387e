/*
 * Stores a curve's control points inline until they outgrow the object, then in one heap block,
 * and evaluates the curve on a scratch copy. AddPoint, Append and Reserve all go through Grow,
 * which alone replaces the block, so pointers into the points are stale after a successful growth.
 */
#include "App/Engine/BezierCurve.h"

#include <cmath>
#include <cstring>
#include <new>

namespace Engine
{
namespace
{
// Counts are 32-bit; byte sizes must also fit size_t.
constexpr size_t kMaxPoints = 0xFFFFFFFFu / sizeof(ZhqVector3);

ZhqVector3* AllocatePoints(size_t count)
{
    return static_cast<ZhqVector3*>(::operator new (count * sizeof(ZhqVector3), std::align_val_t{16}, std::nothrow));
}

void FreePoints(ZhqVector3* points)
{
    // The alignment must match the one in AllocatePoints, as aligned new and delete are a pair.
    if (points)
        ::operator delete (points, std::align_val_t{16});
}
} // namespace

BezierCurve::~BezierCurve()
{
    FreePoints(m_pHeap);
}

BezierCurve::BezierCurve(const BezierCurve& other)
{
    *this = other;
}

BezierCurve& BezierCurve::operator=(const BezierCurve& other)
{
    // Without this test, the reset below would drop the curve's own points.
    if (this == &other)
        return *this;
    // With the count at zero, Append writes from the start and reuses a heap block that is already
    // large enough.
    m_uCount = 0;
    Append(other.GetPoints(), other.m_uCount);
    return *this;
}

// Unless exact, capacity at least doubles up to kMaxPoints: a 65th point gives 128, while 100
// points appended to 64 give 164, as 128 is too few.
bool BezierCurve::Grow(size_t needed, bool exact)
{
    if (needed <= GetCapacity())
        return true;
    if (needed > kMaxPoints)
        return false;
    size_t capacity = needed;
    if (!exact)
    {
        const size_t twice = static_cast<size_t>(GetCapacity()) * 2;
        if (twice > capacity)
            capacity = twice < kMaxPoints ? twice : kMaxPoints;
    }
    ZhqVector3* points = AllocatePoints(capacity);
    if (!points)
        return false;
    // Copied before the old block is freed, since GetPoints may still point into it.
    std::memcpy(static_cast<void*>(points), GetPoints(), m_uCount * sizeof(ZhqVector3));
    FreePoints(m_pHeap);
    m_pHeap = points;
    m_uHeapCapacity = static_cast<uint32_t>(capacity);
    return true;
}

bool BezierCurve::Reserve(size_t count)
{
    return Grow(count, true);
}

bool BezierCurve::AddPoint(float x, float y, float z)
{
    if (!Grow(static_cast<size_t>(m_uCount) + 1, false))
        return false;
    Data()[m_uCount++] = ZhqVector3(x, y, z);
    return true;
}

bool BezierCurve::Append(const ZhqVector3* points, size_t count)
{
    if (count == 0)
        return true;
    // Compared by subtraction, so that a huge count cannot overflow the sum.
    if (!points || count > kMaxPoints - m_uCount)
        return false;
    if (!Grow(m_uCount + count, false))
        return false;
    std::memcpy(static_cast<void*>(Data() + m_uCount), points, count * sizeof(ZhqVector3));
    m_uCount += static_cast<uint32_t>(count);
    return true;
}

// Each pass leaves one point fewer, and the first `order` passes take differences instead of
// blends. With x values 0, 1, 4, t = 0.5 and order 1, the differences 1 and 3 blend to 2, half the
// derivative 4.
ZhqVector3 BezierCurve::Evaluate(float t, int32_t order) const
{
    if (m_uCount == 0)
        return ZhqVector3(0.0f, 0.0f, 0.0f);
    alignas(16) ZhqVector3 local[kInlinePoints];
    ZhqVector3* work = local;
    if (m_uCount > kInlinePoints)
    {
        work = AllocatePoints(m_uCount);
        if (!work)
            return ZhqVector3(0.0f, 0.0f, 0.0f);
    }
    std::memcpy(static_cast<void*>(work), GetPoints(), m_uCount * sizeof(ZhqVector3));
    const float s = 1.0f - t;
    for (uint32_t n = m_uCount; n > 1; --n)
    {
        if (order > 0)
        {
            // Safe in place because j ascends: work[j + 1] still holds the old value when work[j]
            // is replaced.
            for (uint32_t j = 0; j + 1 < n; ++j)
                work[j] = ZhqVector3(work[j + 1].x - work[j].x, work[j + 1].y - work[j].y, work[j + 1].z - work[j].z);
            --order;
        }
        else
        {
            for (uint32_t j = 0; j + 1 < n; ++j)
                work[j] = ZhqVector3(s * work[j].x + t * work[j + 1].x, s * work[j].y + t * work[j + 1].y,
                                     s * work[j].z + t * work[j + 1].z);
        }
    }
    const ZhqVector3 result = work[0];
    if (work != local)
        FreePoints(work);
    return result;
}

float BezierCurve::GetHeading(float t) const
{
    const ZhqVector3 d = Evaluate(t, 1);
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Written as a negation so that a NaN length returns 0 as well.
    if (!(length > 0.0f))
        return 0.0f;
    return std::atan2(d.y / length, d.x / length);
}
} // namespace Engine
