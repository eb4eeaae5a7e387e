#pragma once
// "Stack": places its children one after another in a growth direction with spacing, wraps
// them into further rows past a wrap width and sizes itself to them. It draws nothing of its
// own; drawing and input reach the children at their stacked positions.
#include "KilnUI/Controls/Containers/StackLayout.h"
#include "KilnUI/Core/ControlBase.h"

#include <vector>

struct lua_State;

namespace KilnUI
{
class StackControl : public ControlBase
{
public:
    static constexpr uint8_t kTypeCode = TYPE_STACK;
    // Bits of the flag word.
    static constexpr uint32_t kNeedsSize = 0x10000;
    static constexpr uint32_t kStackPaddingGiven = 0x20000;
    static constexpr uint32_t kWrapFollowsParent = 0x40000;
    // Text values this long or longer are ignored.
    static constexpr size_t kMaxStackAttribute = 128;

    // An object from the class's cache, null when no memory is left.
    static StackControl* Create();
    StackControl();
    // The control as a stack, or null when it is none (null stays null).
    static StackControl* Cast(ControlBase* control)
    {
        return control && control->GetType() == TYPE_STACK ? static_cast<StackControl*>(control) : nullptr;
    }

    void DestroyControl() override;
    void PushSelf(lua_State* state) override;
    void Initialize() override;
    void BuildFromXML(const XML::Element& element, ContextBase* context) override;
    void ProcessAnchoring() override;
    void AddChild(ControlBase* child) override;
    void AddChildAtIndex(ControlBase* child, int32_t index) override;
    void Update(float dt) override;
    bool ProcessInput(const InputStruct& input, const ZhqVector2& position) override;
    void Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha, const float& scaleX,
                const float& scaleY) override;
    void ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                    const float& scaleX, const float& scaleY, const AABB& clip) override;
    void PerspectiveRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                           const ZhqVector3& eye, const float& depth) override;
    uint32_t GetMemSize() override;
    void CalculateSize() override;
    void CalculateVisibilityBox() override;

    // Style, then the stack's own attributes.
    void BuildCoreFromXML(const XML::Element& element, ContextBase* context);
    // Where `child` sits relative to the stack's parent: its stacked position plus the origin,
    // or the stack's anchored position for a child anchored outside. False, outputs untouched,
    // for a stranger or while the positions are stale (children added since the last layout).
    bool GetOffsetForChild(const ControlBase* child, float& x, float& y) const;
    // Recomputes the origin from the anchored position, the size and the directions.
    void ProcessOffset();
    // Spacing on both axes; lays out at once.
    void SetPadding(int32_t padding);
    // Takes effect at the next layout; a stack without wrap growth starts wrapping downwards.
    void SetWrapWidth(int32_t width);

    // Building blocks for callers that step a position by the stack's spacing.
    void AddPadding(int32_t type, ZhqVector2& value) const;
    void AddGrowthPadding(ZhqVector2& value) const { AddPadding(m_iStackGrowth, value); }
    void AddWrapPadding(ZhqVector2& value) const;
    void AddInitialPadding(ZhqVector2& value) const;

    int32_t GetStackGrowth() const { return m_iStackGrowth; }
    int32_t GetWrapGrowth() const { return static_cast<int32_t>(m_uWrapGrowth); }
    int32_t GetWrapWidth() const { return m_iWrapWidth; }
    int32_t GetWrapWidthAdjustment() const { return m_iWrapWidthAdjustment; }
    int32_t GetStackPaddingX() const { return m_iPaddingX; }
    int32_t GetStackPaddingY() const { return m_iPaddingY; }
    const ZhqVector2& GetOrigin() const { return m_Origin; }
    const std::vector<ZhqVector2>& GetChildPositions() const { return m_ChildPositions; }

private:
    void AnchorNewChild(ControlBase* child);
    // Screen position handed to a child at index `i`; false when it has no position yet.
    bool ChildOrigin(uint32_t i, const ControlBase* child, const ZhqVector2& position, ZhqVector2& out) const;

    std::vector<ZhqVector2> m_ChildPositions;
    int32_t m_iStackGrowth = static_cast<int32_t>(StackType::Down);
    uint32_t m_uWrapGrowth = static_cast<uint32_t>(StackType::None);
    ZhqVector2 m_Origin;
    int32_t m_iWrapWidth = 0;
    int32_t m_iWrapWidthAdjustment = 0; // a signed 16-bit value
    int32_t m_iPaddingX = 0;
    int32_t m_iPaddingY = 0;
    std::vector<StackChild> m_PassInput; // reused by each layout
    bool m_bInBoxPass = false;
    bool m_bDeferLayout = false; // while Initialize runs over the children
};

void RegisterContainerLuaTypes();
} // namespace KilnUI
