#pragma once
// "TabControl": draws nothing and takes no input of its own. At build time it finds, among its
// descendants, the page container (its children are the pages) and the tab-button container,
// binds each "SelectTab_<page ID>" button to its page, shows the first page and hides the
// rest. A tab button's click or a script call switches pages and tells a Lua callback.
#include <vector>

#include "KilnUI/Core/ControlBase.h"
#include "KilnUI/Core/ControlRef.h"

namespace KilnUI
{
class ButtonControlBase;
struct ButtonCallbackData;

class TabControl : public ControlBase
{
public:
    static constexpr uint8_t kTypeCode = 35;
    static constexpr size_t kMaxTabAttribute = 128;
    // Tab buttons are named this prefix followed by their page's ID.
    static constexpr const char* kButtonPrefix = "SelectTab_";
    static constexpr size_t kButtonPrefixLength = 10;

    static TabControl* Create();
    TabControl();
    ~TabControl() override;

    void DestroyControl() override;
    void PushSelf(lua_State* state) override;
    void BuildFromXML(const XML::Element& element, ContextBase* context) override;

    // Switches to `page` when it is one of the pages and not the selected one.
    void SelectTab(ControlBase* page);
    // Switches to the page at `index` when there is one and it is not the selected one.
    void SelectTabByIndex(int32_t index);
    // Index of the first page whose ID equals `id` (a page without ID has the empty one), or -1.
    int32_t FindTab(const char* id) const;
    void SelectTabByID(const char* id);
    void SetTabSelectedCallback(const Lua::Function& callback) { m_TabSelectedCallback = callback; }

    // The selected page, null without pages.
    ControlBase* GetSelectedTab();
    // The selected page's ID ("" without one), null without pages.
    const char* GetSelectedTabID() const;
    int32_t GetSelectedIndex() const { return m_iSelected; }
    int32_t GetNumTabs() const { return static_cast<int32_t>(m_Pages.size()); }
    ControlBase* GetTab(int32_t index) const;
    // The button bound to page `index`, null when it has none.
    ButtonControlBase* GetTabButton(int32_t index) const;

private:
    static void OnTabButtonClick(void* target, const ButtonCallbackData* data);
    void FindContainers(ControlBase* node, const char* buttonsName, const char* pagesName, ControlBase*& buttons,
                        ControlBase*& pages) const;
    void BindButtons(ControlBase* node);
    void SwitchTo(int32_t index);

    Lua::Function m_TabSelectedCallback;
    int32_t m_iSelected = 0;
    // Pages and buttons are fixed at build time; a script may have destroyed one since.
    std::vector<ControlRef<ControlBase>> m_Pages;
    std::vector<ControlRef<ButtonControlBase>> m_Buttons;
};

// The TabControl Lua type (once).
void RegisterTabLuaType();
} // namespace KilnUI
