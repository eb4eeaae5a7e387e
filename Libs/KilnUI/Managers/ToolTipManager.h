#pragma once
// Stand-in for the tooltip manager, replaced by the UI helper managers work (tooltip placement,
// types and refresh). The UI manager creates it for the modal layer, updates it each frame and
// shuts it down; here it only keeps its layer and counts its updates.
#include <cstdint>

namespace KilnUI
{
class ToolTipManager
{
public:
    void Initialize(uint32_t layer) { m_uLayer = layer; }
    void Update(float dt);
    void Shutdown() {}
    uint32_t GetLayer() const { return m_uLayer; }
    uint32_t GetUpdateCount() const { return m_uUpdates; }

private:
    uint32_t m_uLayer = 0;
    uint32_t m_uUpdates = 0;
};
} // namespace KilnUI
