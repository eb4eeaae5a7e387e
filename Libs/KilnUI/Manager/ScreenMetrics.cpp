/*
 * Derives the UI size and screen matrix from window size and pixel scale, then announces the
 * change by event. Callers reach the metrics through a replaceable process-wide pointer, with a
 * default object behind it.
 */
#include "KilnUI/Manager/ScreenMetrics.h"

#include "KilnUI/Events/UIEventSystem.h"
#include "Platform/NumberConversion.h"

#include <cstring>

namespace KilnUI
{
namespace
{
ScreenMetrics*& CurrentMetrics()
{
    static ScreenMetrics* current = nullptr;
    return current;
}
} // namespace

ScreenMetrics::ScreenMetrics()
{
    UpdateScreenMatrix();
}

void ScreenMetrics::SetScreenSize(TZhqInt2 windowSize, float pixelScale)
{
    // The window size must be set first, as SetPixelScale computes the UI size from it and raises
    // the event.
    m_WindowSize = windowSize;
    SetPixelScale(pixelScale);
}

void ScreenMetrics::SetPixelScale(float scale)
{
    if (!(scale > 0.5f)) // NaN included
        scale = 0.5f;
    m_fPixelScale = scale;
    const double inverse = 1.0 / static_cast<double>(scale);
    // A 1367 by 769 window at scale 2 gives 683 by 384; the fractions are dropped.
    m_UISize.i = Platform::TruncateToInt32(static_cast<double>(m_WindowSize.i) * inverse);
    m_UISize.j = Platform::TruncateToInt32(static_cast<double>(m_WindowSize.j) * inverse);
    m_UISizeF = ZhqVector2(static_cast<float>(m_UISize.i), static_cast<float>(m_UISize.j));
    m_UIOrigin = ZhqVector2(0.0f, 0.0f);
    // The matrix is rebuilt before the event goes out, so that a listener reads values that match
    // the new size.
    UpdateScreenMatrix();

    UIEvent::UIE_SystemUpdateUIData record;
    std::memset(&record, 0, sizeof(record));
    record.m_iKind = UIEvent::SCREEN_RESIZE;
    Events::Raise<UIEvent::SystemUpdateUI>(record);
}

void ScreenMetrics::UpdateScreenMatrix()
{
    // An empty screen keeps a finite matrix.
    const float width = m_UISize.i > 0 ? m_UISizeF.x : 1.0f;
    const float height = m_UISize.j > 0 ? m_UISizeF.y : 1.0f;
    ZhqMatrixRow::OrthoOffCenter(m_ScreenMatrix, 0.0f, width, height, 0.0f, -0.5f, 0.5f);
}

ScreenMetrics& GetScreenMetrics()
{
    if (ScreenMetrics* current = CurrentMetrics())
        return *current;
    static ScreenMetrics fallback;
    return fallback;
}

void SetScreenMetrics(ScreenMetrics* metrics)
{
    // Only the pointer is kept, so the owner must pass null before its metrics are destroyed.
    CurrentMetrics() = metrics;
}

ZhqVector2 ScreenToClipSpace(const ZhqVector2& point)
{
    const ZhqVector2 size = GetScreenMetrics().GetScreenSizeF();
    const float w = size.x > 0.0f ? size.x : 1.0f;
    const float h = size.y > 0.0f ? size.y : 1.0f;
    // On a 1280 by 720 UI the point (320, 180) becomes (-0.5, 0.5).
    return ZhqVector2(2.0f * point.x / w - 1.0f, 1.0f - 2.0f * point.y / h);
}
} // namespace KilnUI
