#pragma once
// The tutorial manager: hint controls ("Tutorial" elements) found by tag and shown or hidden
// from scripts, the highlight set that stays usable above the overlay while a tutorial is
// active, the controls that get every input first, and the overlay layout. Scripts reach it
// as "UITutorialManager".
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Graphics
{
class CommandStream;
}

namespace KilnUI
{
class ContextBase;
class ControlBase;
class TutorialControl;
struct InputStruct;

class TutorialManager
{
public:
    TutorialManager();
    virtual ~TutorialManager();
    TutorialManager(const TutorialManager&) = delete;
    TutorialManager& operator=(const TutorialManager&) = delete;

    // Drops every tag list, the always-receive list and the tutorial controls; control flags
    // and the shown controls stay.
    virtual void Clear();
    // Loads the overlay layout (at most 259 characters of the path); null does nothing.
    virtual void LoadOverlay(const char16_t* path);

    void RegisterTutorialControl(TutorialControl* control);
    void UnregisterTutorialControl(TutorialControl* control);
    void AddControlToAlwaysReceiveInput(ControlBase* control);
    void RemoveControlFromAlwaysReceiveInput(ControlBase* control);
    void OnControlDestroyed(ControlBase* control);
    bool ProcessInput(const InputStruct& input);
    void RenderOverlay(Graphics::CommandStream* stream);

    // The operations scripts call (names as scripts know them).
    void ClearPersistantInputControls();
    void ShowControlsByID(const char* name, bool restrict);
    void HideControlsByID(const char* name, bool restore);
    void HideAll();
    void EnableControlsByIdOrTag(const char* name, uint32_t hash, bool enable);
    void EnableOverlay(bool enable) { m_bOverlayEnabled = enable; }
    bool IsOverlayEnabled() { return m_bOverlayEnabled; }
    void SetActiveAlways(bool on) { m_bActiveAlways = on; }
    bool IsActive();
    uint32_t GetHash(const char* name) const;
    // The application's name for the active switch (0 turns it off).
    void SetState(int32_t state);
    // A root context that stays usable while a tutorial runs (load screen, tutorial root):
    // marked highlighted and given every input first. Leaving the list clears the mark.
    void AddActiveContext(ContextBase* context);

    // Set while the input walk is inside a highlighted control's subtree.
    bool insideHighlight = true;

    const std::vector<TutorialControl*>& GetTutorialControls() const { return m_TutorialControls; }
    const std::vector<ControlBase*>& GetAlwaysReceiveInput() const { return m_AlwaysReceiveInput; }
    const std::vector<ControlBase*>& GetShownControls() const { return m_ShownControls; }
    // The tutorial controls answering to a tag hash; null when none.
    const std::vector<TutorialControl*>* FindTagList(uint32_t hash) const;
    size_t GetTagListCount() const { return m_TagLists.size(); }
    ContextBase* GetOverlay() const { return m_pOverlay; }

private:
    void Highlight(ControlBase* control, bool restrict);
    void SetActiveFlag(bool on);

    std::vector<TutorialControl*> m_TutorialControls;
    std::vector<std::pair<uint32_t, std::vector<TutorialControl*>>> m_TagLists;
    std::vector<std::pair<TutorialControl*, std::vector<uint32_t>>> m_ControlTags;
    std::vector<ControlBase*> m_AlwaysReceiveInput;
    std::vector<ControlBase*> m_ShownControls;
    ContextBase* m_pOverlay = nullptr;
    uint32_t m_uMemGeneration = 0;
    bool m_bActiveAlways = false;
    bool m_bOverlayEnabled = false;
};

// Registers the manager's and the tutorial control's Lua types (once).
void RegisterTutorialManagerLuaType();
} // namespace KilnUI
