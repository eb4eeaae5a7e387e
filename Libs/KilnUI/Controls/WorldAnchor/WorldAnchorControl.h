#pragma once
// "WorldAnchor": a container pinned to a point of the game world. Each frame, when the frame
// globals are published, it projects the point into each visible wrapped copy of the map and
// settles on the first copy where it is on screen (clamped into an optional constraint box
// first); on screen in none, it is culled. With "Scaling" its subtree draws in perspective at
// the world point instead of moving. The UI manager's hide switch hides every anchor.
#include "KilnUI/Core/ControlBase.h"
#include "KilnUI/Render/RenderTypes.h"

struct lua_State;

namespace KilnUI
{
class WorldAnchorControl : public ControlBase
{
public:
    static constexpr uint8_t kTypeCode = 20;
    static constexpr uint32_t kScaling = 0x10000;
    static constexpr uint32_t kConstrained = 0x20000;
    // The base bit that makes a parent skip a child: set while culled.
    static constexpr uint32_t kCulled = SKIPPED;
    static constexpr size_t kMaxAnchorAttribute = 256;

    static WorldAnchorControl* Create();
    WorldAnchorControl();
    ~WorldAnchorControl() override;

    void DestroyControl() override;
    void PushSelf(lua_State* state) override;
    void Initialize() override;
    void BuildFromXML(const XML::Element& element, ContextBase* context) override;
    bool ProcessInput(const InputStruct& input, const ZhqVector2& position) override;
    void Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha, const float& depth,
                const float& depthAdjust) override;
    void ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha, const float& depth,
                    const float& depthAdjust, const AABB& clip) override;
    uint32_t GetMemSize() override;
    void ProcessAnchoring() override;
    void CalculateVisibilityBox() override;
    virtual void BuildCoreFromXML(const XML::Element& element, ContextBase* context);

    // The world point in UI units on copy `copy` of the map, and the homogeneous w.
    static void WorldToScreen(const ZhqVector3& world, ZhqVector2& screen, float& depth, uint32_t copy);

    void SetWorldPosition(const ZhqVector3& position);
    void SetWorldPositionVal(float x, float y, float z) { SetWorldPosition(ZhqVector3{x, y, z}); }
    void SetWorldPositionOffset(const ZhqVector3& offset);
    void SetWorldPositionOffsetVal(float x, float y, float z) { SetWorldPositionOffset(ZhqVector3{x, y, z}); }
    const ZhqVector3& GetWorldPosition() const { return m_WorldPosition; }
    const ZhqVector3& GetWorldPositionOffset() const { return m_WorldOffset; }
    // World position + offset.
    ZhqVector3 GetWorkingWorldPosition() const { return m_WorldPosition + m_WorldOffset; }
    // Position + offset + the offset of the copy it was last on screen in (perspective drawing).
    const ZhqVector3& GetPerspectivePosition() const { return m_WorkingPosition; }
    // Neither moves the control before the next update.
    void SetConstraintBox(const AABB& box);
    void SetConstraintSize(const AABB& margins);
    float GetDepth() const { return m_fDepth; }
    float GetDepthAdjust() const { return m_fDepthAdjust; }
    bool IsCulled() const { return (m_uFlags & kCulled) != 0; }
    // Flag-word bits this control keeps a copy of (kScaling, kConstrained, kCulled).
    static constexpr uint32_t kStateBits = kScaling | kConstrained | kCulled;

    // The projection step; also the frame-globals listener.
    void UpdatePosition();
    void OnFrameGlobalsUpdated(const void* record);

private:
    // Hidden by the manager's switch or culled.
    bool IsSuppressed() const;

    void SetStateBit(uint32_t bit, bool on);
    void PlaceAt(float x, float y);

    // What every update reads, together: the point (world position + offset), half the
    // visibility box, the state bits (a copy of the flag word's), the offset it last placed.
    ZhqVector3 m_Point;
    float m_fHalfWidth = 0.0f;
    float m_fHalfHeight = 0.0f;
    float m_fDepth = 1.0f;
    uint32_t m_uState = 0;
    ZhqVector2 m_PlacedOffset;
    bool m_bPlaced = false; // m_Offset is m_PlacedOffset
    float m_fDepthAdjust = 0.0f;
    ZhqVector3 m_WorldPosition;
    ZhqVector3 m_WorldOffset;
    ZhqVector3 m_WorkingPosition;
    AABB m_ConstraintBox;
    AABB m_ConstraintMargins;
    bool m_bListening = false;
};

void RegisterWorldAnchorLuaType();
} // namespace KilnUI
