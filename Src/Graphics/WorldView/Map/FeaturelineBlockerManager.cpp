/*
 * Turns each usable river and coastline into a ribbon of paired points and adds it, once per map
 * copy, to the database as a strip blocker. Build goes over the lines twice: first to choose the x
 * shifts and total the points, then to fill one shared array and pass out pointers into it. That
 * array must not grow while strips are being added, as growth could move it.
 */
#include "Graphics/WorldView/Map/FeaturelineBlockerManager.h"

#include "App/Engine/TerrainFeaturelineDatabase.h"
#include "Graphics/WorldView/Map/WorldView_BlockerDatabase.h"
#include "Platform/Log.h"

#include <cmath>

namespace
{
constexpr uint8_t kCoastlineKind = 1;
constexpr uint8_t kRiverKind = 2;

bool IsBlockedLine(const Engine::SplineSet& splines, int32_t index)
{
    // Four points leave two inner ones, enough for two pairs. A river needs a third float per
    // point because Build reads its half width from there.
    const uint8_t kind = splines.GetKind(index);
    return (kind == kRiverKind || kind == kCoastlineKind) && splines.GetPointCount(index) >= 4 &&
           splines.GetFloatsPerPoint(index) >= (kind == kRiverKind ? 3 : 2) && splines.GetPoints(index);
}

// The x shifts of a line's copies: unshifted, then rightward, then leftward, each kept only
// where the widened extent overlaps the map.
std::vector<float> CopyShifts(const Engine::SplineSet& splines, int32_t index, const FeaturelineMapRange& range)
{
    if (!range.wraps)
        return {0.0f};
    const int32_t n = splines.GetPointCount(index);
    const int32_t stride = splines.GetFloatsPerPoint(index);
    const float* points = splines.GetPoints(index);
    float a = points[0], b = points[0];
    for (int32_t i = 1; i < n; ++i)
    {
        // fmin and fmax pass over a NaN, so the extent turns NaN only when every x is NaN.
        a = std::fmin(a, points[i * stride]);
        b = std::fmax(b, points[i * stride]);
    }
    a -= FeaturelineBlockerManager::kSeamMargin;
    b += FeaturelineBlockerManager::kSeamMargin;
    const float width = range.maxX - range.minX;
    std::vector<float> shifts;
    // A line with a non-finite extent, or a map without width, gets its one copy only.
    if (!std::isfinite(a) || !std::isfinite(b) || !(width > 0.0f))
        return {0.0f};
    // With a map from 0 to 100 and a line from 95 to 98, the widened extent is 85 to 108. It
    // overlaps unshifted, and at -100 it spans -15 to 8, so the shifts are 0 and -100.
    auto overlaps = [&](float shift) { return b + shift > range.minX && a + shift < range.maxX; };
    if (overlaps(0.0f))
        shifts.push_back(0.0f);
    // Bounded, so a line far outside the map cannot make the walk run away.
    constexpr int kMostSteps = 64;
    // Going right is worthwhile only while the copy one width back still starts left of the map.
    // The leftward walk mirrors this. A line too far off for either walk to reach gets no shifts
    // and adds no points.
    float shift = width;
    for (int step = 0; step < kMostSteps && a + shift - width < range.minX; ++step, shift += width)
        if (overlaps(shift))
            shifts.push_back(shift);
    shift = -width;
    for (int step = 0; step < kMostSteps && b + shift + width > range.maxX; ++step, shift -= width)
        if (overlaps(shift))
            shifts.push_back(shift);
    return shifts;
}
} // namespace

uint32_t FeaturelineBlockerManager::Build(const Engine::SplineSet& splines, BlockerDatabase& blockers,
                                          const FeaturelineMapRange& range)
{
    Release();
    struct Line
    {
        int32_t index;
        std::vector<float> shifts;
    };
    std::vector<Line> lines;
    size_t pointCount = 0;
    for (int32_t index = 0; index < splines.GetCount(); ++index)
    {
        if (!IsBlockedLine(splines, index))
            continue;
        Line line{index, CopyShifts(splines, index, range)};
        // Has to match what the second pass writes: two points for each inner point. A line of 5
        // points with two copies takes 2 * (2 * 5 - 4) = 12.
        pointCount += line.shifts.size() * (2 * static_cast<size_t>(splines.GetPointCount(index)) - 4);
        lines.push_back(std::move(line));
    }
    if (pointCount == 0)
    {
        Platform::LogLinePrintf(u"Renderer.log", " Feature-line blockers: no river or coastline to block\r\n");
        return 0;
    }
    m_Points.resize(pointCount);

    size_t used = 0;
    for (const Line& line : lines)
    {
        const int32_t n = splines.GetPointCount(line.index);
        const int32_t stride = splines.GetFloatsPerPoint(line.index);
        const float* p = splines.GetPoints(line.index);
        const bool river = splines.GetKind(line.index) == kRiverKind;
        for (float shift : line.shifts)
        {
            ZhqVector2* strip = m_Points.data() + used;
            ZhqVector2 normal = {0.0f, 0.0f};
            for (int32_t i = 1; i <= n - 2; ++i)
            {
                // The direction at a point runs from its previous to its next neighbour, so the
                // two end points only steer and get no pair. For dx 6 and dy 8 the length is 10
                // and the normal (-0.8, 0.6).
                const float dx = p[(i + 1) * stride] - p[(i - 1) * stride];
                const float dy = p[(i + 1) * stride + 1] - p[(i - 1) * stride + 1];
                const float length = std::sqrt(dx * dx + dy * dy);
                // A point repeated on both sides has no direction: keep the last normal.
                if (length > 0.0f)
                    normal = {-dy / length, dx / length};
                // A river half width of 3 becomes 5, making the strip 10 across.
                const float h = river ? p[i * stride + 2] + kRiverExtraHalfWidth : kCoastHalfWidth;
                const float x = p[i * stride] + shift, y = p[i * stride + 1];
                m_Points[used++] = {x + normal.x * h, y + normal.y * h};
                m_Points[used++] = {x - normal.x * h, y - normal.y * h};
            }
            Blocker* blocker = blockers.AddStripBlocker(strip, static_cast<uint32_t>(n - 4),
                                                        river ? kRiverKinds : kCoastKinds, nullptr);
            if (!blocker)
                ++m_uRefused;
            m_Blockers.push_back(blocker);
        }
    }
    Platform::LogLinePrintf(u"Renderer.log", " Feature-line blockers: %zu strips from %zu lines, %u refused\r\n",
                            m_Blockers.size(), lines.size(), m_uRefused);
    return static_cast<uint32_t>(m_Blockers.size());
}

void FeaturelineBlockerManager::Release()
{
    m_Blockers.clear();
    m_Points.clear();
    // clear alone keeps the capacity, so the shrink asks for the memory back.
    m_Points.shrink_to_fit();
    m_uRefused = 0;
}
