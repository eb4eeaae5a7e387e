#pragma once
// The UI's screen metrics: window size, pixel scale (at least 0.5), the UI size in virtual
// pixels (window size / scale, truncated) and the screen matrix mapping UI pixels to clip
// space (y down). A new scale raises SystemUpdateUI (screen resize) at once.
#include "Types/Math/ZhqMatrixRow.h"
#include "Types/Math/ZhqVector.h"

namespace KilnUI
{
class ScreenMetrics
{
public:
    ScreenMetrics();
    void SetScreenSize(TZhqInt2 windowSize, float pixelScale);
    void SetPixelScale(float scale);
    void UpdateScreenMatrix();
    // The UI size in virtual pixels.
    TZhqInt2 GetScreenSize() const { return m_UISize; }
    ZhqVector2 GetScreenSizeF() const { return m_UISizeF; }
    TZhqInt2 GetWindowSize() const { return m_WindowSize; }
    float GetScreenPixelMultiplier() const { return m_fPixelScale; }
    const ZhqMatrixRow& GetScreenMatrix() const { return m_ScreenMatrix; }

private:
    ZhqMatrixRow m_ScreenMatrix;
    TZhqInt2 m_WindowSize;
    TZhqInt2 m_UISize;
    float m_fPixelScale = 1.0f;
    ZhqVector2 m_UIOrigin;
    ZhqVector2 m_UISizeF;
};

// The screen metrics every control reads: the global UI manager's, else a process-wide
// default (tests and tools that run without a manager).
ScreenMetrics& GetScreenMetrics();
// Makes `metrics` the ones GetScreenMetrics gives (null: the default again).
void SetScreenMetrics(ScreenMetrics* metrics);
// A UI point in clip space: (2x/W - 1, 1 - 2y/H).
ZhqVector2 ScreenToClipSpace(const ZhqVector2& point);
} // namespace KilnUI
