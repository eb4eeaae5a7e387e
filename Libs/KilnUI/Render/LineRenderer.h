#pragma once
// Polylines for graphs: strips of points collected during a control's render call and drawn
// through the UI line shader, one draw for the segments and one for the joints, in chunks of
// at most 128 points (consecutive chunks share two points).
#include <cstdint>
#include <vector>

#include "Types/Math/ZhqMatrixRow.h"
#include "Types/Math/ZhqVector.h"

namespace Graphics
{
class CommandStream;
}

namespace KilnUI
{
class LineRenderer
{
public:
    struct Point
    {
        float x;
        float y;
        float z;
        uint32_t color;
    };
    static_assert(sizeof(Point) == 16, "a line point is the shader's 16-byte vertex");

    static constexpr uint32_t kMaxChunkPoints = 128;
    static constexpr uint32_t kChunkStep = 126;
    static constexpr uint16_t kSegmentVariant = 2;
    static constexpr uint16_t kJointVariant = 1;
    static constexpr uint16_t kSegmentPrimitive = 3;
    static constexpr uint16_t kJointPrimitive = 5;
    // Bytes of a chunk's draw record: eight 16-byte blocks, then the points.
    static constexpr uint32_t RecordBytes(uint32_t points) { return (points + 8) * 16; }

    LineRenderer() = default;
    ~LineRenderer() { Destroy(); }
    LineRenderer(const LineRenderer&) = delete;
    LineRenderer& operator=(const LineRenderer&) = delete;

    // Makes the two pipelines (false when the renderer refuses them) and reserves the points.
    bool Initialize(uint32_t pointCapacity);
    void BeginStrip();
    // Nothing without an open strip.
    void AddPoint(const Point& point);
    // A strip of its own; no strip stays open.
    void AddLine(const Point& a, const Point& b);
    void Clear();
    // Draws every strip into the stream, then clears.
    void Submit(Graphics::CommandStream* stream, const ZhqMatrixRow& transform, const ZhqVector2& offset, float alpha,
                const ZhqVector4& color);
    void Destroy();

    size_t GetPointCount() const { return m_Points.size(); }
    size_t GetStripCount() const { return m_Strips.size(); }
    // The collected points, and the first point and point count of strip i.
    const std::vector<Point>& GetPoints() const { return m_Points; }
    int32_t GetStripStart(size_t i) const { return i < m_Strips.size() ? m_Strips[i].start : 0; }
    int32_t GetStripLength(size_t i) const { return i < m_Strips.size() ? m_Strips[i].count : 0; }
    uint32_t GetSegmentPipeline() const { return m_uSegmentPipeline; }
    uint32_t GetJointPipeline() const { return m_uJointPipeline; }

private:
    struct Strip
    {
        int32_t start;
        int32_t count;
    };
    void DrawChunk(Graphics::CommandStream* stream, uint32_t pipeline, uint16_t primitive, uint16_t variant,
                   uint32_t primitives);

    // Index into m_Strips of the open strip, -1 when none.
    int64_t m_iCurrentStrip = -1;
    std::vector<Point> m_Points;
    std::vector<Strip> m_Strips; // capacity kept between frames
    uint32_t m_uSegmentPipeline = 0;
    uint32_t m_uJointPipeline = 0;
};
} // namespace KilnUI
