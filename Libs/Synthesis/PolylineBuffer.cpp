/*
 * Flattens lines of graph nodes into one array of points and one of records. The writer keeps
 * running totals in points and lines, which are counted even with no output set; those totals size
 * Allocate, and SetOutput then resets them for the walk that fills the buffer. That walk has no
 * check against the allocated sizes, so it must repeat the same BeginLine and AddPoint calls.
 */
#include "Synthesis/PolylineBuffer.h"

#include "Synthesis/FeatureLineGraph.h"

namespace Synthesis
{
bool PolylineBuffer::Allocate(uint32_t pointTotal, uint32_t channels, uint32_t lines, const AllocatorRef& reference)
{
    *this = PolylineBuffer();
    channelCount = channels;
    const uint64_t floats = static_cast<uint64_t>(pointTotal) * (2 + channels);
    points = floats ? reference.AllocateArray<float>(floats, 16) : nullptr;
    polylines = lines ? reference.AllocateArray<PolylineRecord>(lines, 16) : nullptr;
    // A zero total leaves its pointer null on purpose, so null means failure only where memory was
    // asked for.
    if ((floats && !points) || (lines && !polylines))
    {
        Release(reference);
        return false;
    }
    return true;
}

void PolylineBuffer::Release(const AllocatorRef& reference)
{
    reference.Free(points);
    reference.Free(polylines);
    *this = PolylineBuffer();
}

void PolylineWriter::Init(const FeatureLineGraph* source, const uint32_t* channelNumbers, uint32_t count,
                          const ZhqMatrixRow& toWorld)
{
    graph = source;
    channelCount = count < 8 ? count : 8;
    for (uint32_t i = 0; i < channelCount; ++i)
        channels[i] = channelNumbers[i];
    matrix = toWorld;
    output = nullptr;
    points = lines = 0;
    open = false;
}

void PolylineWriter::SetOutput(PolylineBuffer* buffer)
{
    output = buffer;
    points = lines = 0;
    open = false;
}

void PolylineWriter::BeginLine(uint32_t identifier)
{
    if (output)
    {
        // The record starts empty at the current point total; AddPoint raises its pointCount.
        output->polylines[lines] = PolylineRecord{points, identifier, 0};
        output->polylineCount = lines + 1;
    }
    ++lines;
    open = true;
}

void PolylineWriter::AddPoint(uint32_t node, float offsetX, float offsetY)
{
    if (output && graph && node < graph->capacity && lines > 0)
    {
        const FeatureLineNode& n = graph->NodeAt(node);
        // The third coordinate makes the three sum to zero: (2, 3) gives -5.
        const float x = n.position[0] + offsetX, y = n.position[1] + offsetY, z = -(x + y);
        float* point = output->points + static_cast<uint64_t>(points) * output->Stride();
        point[0] = x * matrix.mRow0.x + y * matrix.mRow1.x + z * matrix.mRow2.x + matrix.mRow3.x;
        point[1] = x * matrix.mRow0.y + y * matrix.mRow1.y + z * matrix.mRow2.y + matrix.mRow3.y;
        for (uint32_t c = 0; c < channelCount && c < output->channelCount; ++c)
        {
            const uint32_t channel = channels[c];
            point[2 + c] = channel < graph->floatChannelCount && graph->floatChannels[channel].values
                               ? graph->GetFloat(node, channel)
                               : 0.0f;
        }
        ++output->polylines[lines - 1].pointCount;
        output->pointCount = points + 1;
    }
    // Advances without an output too, which is what lets the first walk count.
    ++points;
}
} // namespace Synthesis
