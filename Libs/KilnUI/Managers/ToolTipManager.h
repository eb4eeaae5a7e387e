#pragma once
// The tooltip manager: one tooltip at a time for the control under the pointer. Controls
// report themselves as candidates during an input pass; the first one wins, fills the tooltip
// (a plain string in the basic grid, or a named tooltip type parked in the store) and the
// tooltip is shown beside the mouse or above the finger. The look comes from its own layout
// context with four named controls: "ToolTipRoot" (AlphaAnim), "ToolTipStore" (SlideAnim),
// "ToolTipText" (Label) and "ToolTipGrid" (Grid). Scripts reach it as "TTManager".
#include <cstdint>
#include <string>
#include <vector>

#include "LuaSystem/Lua/Function.h"
#include "Types/Math/ZhqVector.h"

namespace Graphics
{
class CommandStream;
}
namespace Lua
{
class Table;
}
namespace XML
{
class Element;
}

namespace KilnUI
{
class ContextBase;
class ControlBase;
class GridControl;
class TextControl;

class ToolTipManager
{
public:
    static constexpr uint32_t kShowing = 0x1;
    static constexpr uint32_t kRegistered = 0x2;
    static constexpr uint32_t kInlineTypes = 16;

    // The layout every tooltip manager loads; empty gives the shipped one. Only tests set it.
    static void SetLayoutPath(const char16_t* path);
    static std::u16string GetLayoutPath();

    ToolTipManager();
    virtual ~ToolTipManager();
    ToolTipManager(const ToolTipManager&) = delete;
    ToolTipManager& operator=(const ToolTipManager&) = delete;

    // Loads the layout into its own context on `layer` and registers the basic controls.
    virtual void Initialize(uint32_t layer);
    void Shutdown();
    void Update(float dt);
    void Render(Graphics::CommandStream* stream);
    // The same with the two pass-through values of the quad records given by the caller.
    void Render(Graphics::CommandStream* stream, float valueA, float valueB);
    // One input step with the pointer position (UI pixels).
    void ProcessInput(const ZhqVector2& pointer);

    // From the controls.
    void RaiseCandidate(ControlBase* control);
    void RefreshControl(ControlBase* control);
    void OnControlDestroyed(ControlBase* control);
    void SetToolTipString(const char* text);
    void SelectType(uint32_t hash);
    // The "ToolTipType" element of a layout being built in `context`.
    void BuildToolTipType(const XML::Element& element, ContextBase* context);

    // Script-facing operations.
    void AddToolTipDisplayCallback(Lua::Function callback);
    void RemoveToolTipDisplayCallback(Lua::Function callback);
    void ClearCurrent();
    bool IsTooltipShowing();
    void GetTypeControlTable(const char* name, Lua::Table table);
    void RegisterBasicControls(ControlBase* root, ControlBase* store, TextControl* text, GridControl* grid);
    void SetToolTipType(const char* name);

    // Reload steps of the whole UI (SystemUpdateUI kinds 3 and 1).
    void OnSystemUpdateUI(const void* record);

    ContextBase* GetContext() const { return m_pContext; }
    ControlBase* GetRoot() const { return m_pRoot; }
    ControlBase* GetStore() const { return m_pStore; }
    TextControl* GetText() const { return m_pText; }
    GridControl* GetGrid() const { return m_pGrid; }
    ControlBase* GetCurrentControl() const { return m_pCurrentControl; }
    ControlBase* GetPendingControl() const { return m_pPendingControl; }
    uint32_t GetCurrentType() const { return m_uCurrentType; }
    uint32_t GetFlags() const { return m_uFlags; }
    uint32_t GetLayer() const { return m_uLayer; }
    // The control of a tooltip type; null when the hash has none.
    ControlBase* FindTypeControl(uint32_t hash) const;
    size_t GetTypeCount() const { return m_TypeControls.size(); }
    size_t GetDisplayCallbackCount() const { return m_DisplayCallbacks.size(); }

private:
    struct TypeEntry
    {
        uint32_t hash;
        ControlBase* control;
    };

    // Finds the four controls by name in the context and registers them.
    void RegisterFromContext();
    void ShowType(uint32_t hash);
    void Position();
    void CallDisplayCallbacks(ControlBase* control);
    TypeEntry* FindEntry(uint32_t hash);

    ContextBase* m_pContext = nullptr;
    std::vector<TypeEntry> m_TypeControls; // reserved for 16 up front
    ControlBase* m_pPendingControl = nullptr;
    ControlBase* m_pCurrentControl = nullptr;
    ControlBase* m_pRoot = nullptr;
    ControlBase* m_pStore = nullptr;
    TextControl* m_pText = nullptr;
    GridControl* m_pGrid = nullptr;
    uint32_t m_uCurrentType = 0;
    uint32_t m_uFlags = 0;
    uint32_t m_uLayer = 0;
    uint32_t m_uMemGeneration = 0;
    bool m_bSubscribed = false;
    std::vector<Lua::Function> m_DisplayCallbacks;
};

// Registers the manager's Lua type (once).
void RegisterToolTipManagerLuaType();
} // namespace KilnUI
