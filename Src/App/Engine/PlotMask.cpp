/*
 * Marks plots in a byte grid and turns the marks around a world position into a ground weight.
 * Initialize has to succeed first: without data SetMarked changes nothing, GetByte answers 0 and
 * GetWeight 1. SetMarked and GetWeight reach the bytes through IndexOf, which turns cube
 * coordinates into an offset column and wraps it, while GetByte and IsMarkedAt take column and row
 * as they are, unwrapped. m_bDirty stands for the whole dirty array: while it is false every dirty
 * byte is 0, which lets Initialize and ClearDirty skip the wipe.
 */
#include "App/Engine/PlotMask.h"

#include "Platform/NumberConversion.h"
#include "Synthesis/HexKernel.h"
#include "Types/Math/HexMath.h"

#include <cmath>
#include <cstring>
#include <new>

namespace Engine
{
namespace
{
// Entries i and i + 3 are opposite steps; SetMarked relies on this order to find the bit that
// faces back.
constexpr int32_t kPlotDirection[6][2] = {{0, 1}, {-1, 0}, {1, -1}, {0, -1}, {1, 0}, {-1, 1}};
} // namespace

PlotMask::~PlotMask()
{
    // Free drops only the plot bytes, so the dirty array is released separately.
    Free();
    delete[] m_pDirty;
}

bool PlotMask::Initialize(int32_t width, int32_t height, int32_t wrap, const ZhqMatrixRow& transform)
{
    // A zero or negative size would leave the column wrap without an end.
    if (width <= 0 || height <= 0)
        return false;
    const int64_t count = static_cast<int64_t>(width) * height;
    // Sizes come from saved games: far beyond any map is refused rather than allocated.
    if (count > kMaxPlots)
        return false;
    uint8_t* data = new (std::nothrow) uint8_t[static_cast<size_t>(count)]();
    if (!data)
        return false;
    uint8_t* dirty = m_pDirty;
    if (count != m_iDirtyCount || !dirty)
    {
        // Allocated before the old array is released, so a failure leaves the mask as it was.
        dirty = new (std::nothrow) uint8_t[static_cast<size_t>(count)]();
        if (!dirty)
        {
            delete[] data;
            return false;
        }
        delete[] m_pDirty;
        m_iDirtyCount = count;
    }
    else if (m_bDirty)
    {
        std::memset(dirty, 0, static_cast<size_t>(count));
    }
    // A second call replaces the data of the first.
    delete[] m_pData;
    m_pData = data;
    m_pDirty = dirty;
    m_Transform = transform;
    m_iWidth = width;
    m_iHeight = height;
    if (wrap == 1)
        m_bWrap = true;
    m_bDirty = false;
    return true;
}

void PlotMask::Free()
{
    delete[] m_pData;
    m_pData = nullptr;
}

int64_t PlotMask::IndexOf(int64_t x, int64_t y) const
{
    if (!m_pData || y < 0 || y >= m_iHeight)
        return -1;
    // Every second row shifts the column by one: cube (-1, 3) is column -1 + 1 = 0 in row 3. y is
    // at least 0 here.
    int64_t column = x + (y >> 1);
    // A negative column has a negative remainder, hence the second step: at width 10, column -1
    // stays -1 and then becomes 9.
    if (m_bWrap)
        column = ((column % m_iWidth) + m_iWidth) % m_iWidth;
    if (column < 0 || column >= m_iWidth)
        return -1;
    return column + y * m_iWidth;
}

bool PlotMask::SetMarked(int32_t x, int32_t y, bool marked)
{
    const int64_t index = IndexOf(x, y);
    if (index < 0)
        return false;
    uint8_t& byte = m_pData[index];
    if (((byte & kMarkedBit) != 0) == marked)
        return false;
    m_bDirty = true;
    m_pDirty[index] = 1;
    byte = static_cast<uint8_t>(marked ? byte | kMarkedBit : byte & ~kMarkedBit);
    if (marked)
    {
        for (int32_t i = 0; i < 6; ++i)
        {
            const int64_t neighbour =
                IndexOf(static_cast<int64_t>(x) + kPlotDirection[i][0], static_cast<int64_t>(y) + kPlotDirection[i][1]);
            // Direction 0 leads to (x, y + 1), whose bit 3 stands for the way back, (0, -1).
            if (neighbour >= 0)
                m_pData[neighbour] = static_cast<uint8_t>(m_pData[neighbour] | (1u << ((i + 3) % 6)));
        }
    }
    return true;
}

uint8_t PlotMask::GetByte(int32_t column, int32_t row) const
{
    if (!m_pData || column < 0 || column >= m_iWidth || row < 0 || row >= m_iHeight)
        return 0;
    return m_pData[column + static_cast<int64_t>(row) * m_iWidth];
}

bool PlotMask::IsMarkedAt(int32_t column, int32_t row) const
{
    return GetByte(column, row) != 0;
}

void PlotMask::ClearDirty()
{
    if (m_bDirty && m_pDirty)
        std::memset(m_pDirty, 0, static_cast<size_t>(m_iDirtyCount));
    m_bDirty = false;
}

float PlotMask::WeightFromSum(float sum, float minimumWeight)
{
    // With a minimum weight of 0.2, a sum of 0.5 gives t and s of about 0.5 and a result of about
    // 0.6.
    float t = (sum - 0.4f) * 4.9999995f;
    // The negated comparison also turns a NaN into 0.
    if (!(t > 0.0f))
        t = 0.0f;
    if (t > 1.0f)
        t = 1.0f;
    const float s = t * t * (3.0f - 2.0f * t);
    return (1.0f - s) * minimumWeight + s;
}

float PlotMask::GetWeight(float x, float y) const
{
    if (!m_pData)
        return 1.0f;
    const ZhqVector2 hex = ZhqMatrixRow::TransformCoord2(ZhqVector2(x, y), m_Transform);
    // Positions come from outside: a point with no hex lies on no marked plot.
    if (!std::isfinite(hex.x) || !std::isfinite(hex.y))
        return 1.0f;
    ZhqVector4 cube(hex.x, hex.y, -hex.x - hex.y, 1.0f);
    HexMath::RoundCubeCoords(&cube, &cube, 1);
    // Far outside the 32-bit range is off the map either way.
    constexpr int32_t kLimit = 1 << 30;
    const int64_t q = Platform::FloorToInt32Clamped(cube.x, -kLimit, kLimit);
    const int64_t r = Platform::FloorToInt32Clamped(cube.y, -kLimit, kLimit);
    const int64_t index = IndexOf(q, r);
    if (index < 0 || m_pData[index] == 0)
        return 1.0f;

    Synthesis::HexWeights4Result around{};
    Synthesis::HexWeights4(hex.x - cube.x, hex.y - cube.y, around);
    float sum = 0.0f;
    for (int32_t i = 0; i < 4; ++i)
    {
        // Plots off the map add nothing to the sum, so they lower the weight just as marked plots
        // do.
        const int64_t plot = IndexOf(q - around.offsets[i][0], r - around.offsets[i][1]);
        if (plot >= 0 && (m_pData[plot] & kMarkedBit) == 0)
            sum += around.weights[i];
    }
    return WeightFromSum(sum, m_fMinimumWeight);
}
} // namespace Engine
