#pragma once
// "PullDown": a button that opens a popup list. The popup is a grid framing a scroll panel that
// holds a stack of entries, each built from one of the control's "InstanceData" templates. While
// open, the pull-down sits on the manager's modal stack (drawn last, first to get input) and
// places itself where its parent last drew it.
#include "KilnUI/Controls/Button/ButtonCallbacks.h"
#include "KilnUI/Controls/Containers/ScrollPanelControl.h"
#include "KilnUI/Controls/Containers/StackControl.h"
#include "KilnUI/Controls/Grid/GridControl.h"
#include "KilnUI/Core/ControlBase.h"
#include "KilnUI/Render/RenderTypes.h"
#include "XMLSerialization/Element.h"

#include <utility>
#include <vector>

namespace KilnUI
{
class PullDownControl : public ControlBase
{
public:
    static constexpr uint8_t kTypeCode = 25;
    // Bits of the flag word.
    static constexpr uint32_t kOpen = 0x10000;
    static constexpr uint32_t kClipRendered = 0x20000;
    static constexpr uint32_t kSpaceForScroll = 0x80000;
    static constexpr uint32_t kAutoSizePopup = 0x100000;
    static constexpr uint32_t kAutoFlip = 0x200000;
    static constexpr uint32_t kOffBottom = 0x400000;
    // Text values this long or longer are ignored.
    static constexpr size_t kMaxPullDownAttribute = 128;

    static PullDownControl* Create();
    PullDownControl();
    ~PullDownControl() override;
    // The parts are owned: a copy would destroy them twice.
    PullDownControl(const PullDownControl&) = delete;
    PullDownControl& operator=(const PullDownControl&) = delete;

    // Null for anything that is not a pull-down (a simple one included).
    static PullDownControl* Cast(ControlBase* control);
    static bool IsPullDownTypeCode(uint8_t type);

    void DestroyControl() override;
    void PushSelf(lua_State* state) override;
    void Initialize() override;
    void RegisterTreeToContext(ContextBase* context) override;
    void BuildFromXML(const XML::Element& element, ContextBase* context) override;
    void Update(float dt) override;
    bool ProcessInput(const InputStruct& input, const ZhqVector2& position) override;
    void Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha, const float& scaleX,
                const float& scaleY) override;
    void ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                    const float& scaleX, const float& scaleY, const AABB& clip) override;
    uint32_t GetMemSize() override;
    void ExposeTree(Lua::Table& table, bool registerNames) override;
    void SetDisabled(bool disabled) override;
    void GetCompoundChildren(Types::List<const ControlBase*>& list) const override;
    bool IsCompoundChild(const ControlBase* child) const override;
    // An entry button's left click: closes, then tells the native and the Lua callbacks.
    virtual void OnEntrySelected(const ButtonCallbackData& record);

    // The pull-down's own attributes and data blocks (style first).
    void BuildCoreFromXML(const XML::Element& element, ContextBase* context);
    // Sizes the popup to the entries; scripts call it after building or clearing entries.
    void CalculateInternals();
    void ToggleOpen();
    void ForceClose();
    bool IsOpen() { return (m_uFlags & kOpen) != 0; }
    bool IsOffBottom() { return (m_uFlags & kOffBottom) != 0; }
    // Builds the template named `name` into the stack and exposes its named controls in
    // `table`; its "Button" selects the entry (given back in `button` when asked). Null when
    // no template has that name.
    ControlBase* BuildEntry(const char* name, const Lua::Table& table, ButtonControlBase** button = nullptr);
    void ClearEntries();
    void SetNativeSelectionCallback(const ButtonCallback& callback) { m_NativeSelection = callback; }
    void RegisterSelectionCallback(const Lua::Function& callback) { m_SelectionCallback = callback; }

    ControlBase* GetButtonControl() { return m_pButton; }
    GridControl* GetGrid() { return &m_Grid; }
    ScrollPanelControl* GetScrollPanel() { return &m_ScrollPanel; }
    StackControl* GetStack() { return &m_Stack; }
    uint32_t GetScrollThreshold() const { return m_uScrollThreshold; }
    float GetPopupWidth() const { return m_fPopupWidth; }
    float GetScrollSpace() const { return m_fScrollSpace; }
    const ZhqVector2& GetSavedParentOffset() const { return m_SavedParentOffset; }
    size_t GetNumTemplates() const { return m_Templates.size(); }
    // The template element stored for `name`, invalid when none.
    XML::Element FindTemplate(const char* name) const;

    // A pull-down element without a button could do nothing: the factory refuses it.
    static bool RefuseIncomplete(ControlBase* control);

private:
    static void ToggleThunk(void* target, const ButtonCallbackData* data);
    static void EntryThunk(void* target, const ButtonCallbackData* data);
    void Close();
    void AdoptPart(ControlBase* part);
    void Open();
    // The manager's UI height in UI units.
    static int32_t UIHeight();

    ButtonCallback m_NativeSelection;
    Lua::Function m_SelectionCallback;
    ZhqVector2 m_GridRestOffset;
    ControlBase* m_pButton = nullptr;
    GridControl m_Grid;
    ScrollPanelControl m_ScrollPanel;
    StackControl m_Stack;
    uint32_t m_uScrollThreshold = 100;
    float m_fPopupWidth = 0.0f;
    float m_fScrollSpace = 0.0f;
    ZhqVector2 m_SavedParentOffset;
    ZhqVector2 m_GridHomeOffset;
    float m_fSavedScaleX = 1.0f;
    float m_fSavedScaleY = 0.0f;
    AABB m_SavedClip;
    std::vector<std::pair<uint32_t, XML::Element>> m_Templates;
};

// The PullDownControl Lua type (once).
void RegisterPullDownLuaType();
// The raw Lua functions: BuildEntry(name, table) and GetButton() (shared with derived classes).
int LuaPullDownBuildEntry(lua_State* state);
int LuaPullDownGetButton(lua_State* state);
} // namespace KilnUI
