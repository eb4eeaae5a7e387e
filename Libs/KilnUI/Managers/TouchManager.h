#pragma once
// Stand-in for the touch manager, replaced by the UI periphery work (touch gestures). The UI
// manager creates it, tells it when the application gains or loses the focus and shuts it
// down; here it only keeps the last focus state.
namespace KilnUI
{
class TouchManager
{
public:
    void SetAppFocus(bool focus) { m_bFocus = focus; }
    void Shutdown() {}
    bool HasAppFocus() const { return m_bFocus; }

private:
    bool m_bFocus = true;
};
} // namespace KilnUI
