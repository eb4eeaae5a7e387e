/*
 * Files tutorial controls under the hashes of their tags, then shows, hides, highlights or
 * disables controls by such a hash. RegisterTutorialControl fills two maps, tag hash to controls
 * and control to hashes, and UnregisterTutorialControl walks the second to undo the first. Showing
 * a control puts it in m_ShownControls and sets its TUTORIAL_HIGHLIGHT bit; the mode itself is a
 * bit in the UI manager's flags, which ControlBase::Render reads along with the highlight bit. The
 * lists hold raw pointers, so a dying control must leave them through OnControlDestroyed (input
 * and shown lists) and UnregisterTutorialControl (tag maps).
 */
#include "KilnUI/Managers/TutorialManager.h"

#include "KilnUI/Contexts/ContextBase.h"
#include "KilnUI/Controls/TutorialControl.h"
#include "KilnUI/Core/HashName.h"
#include "KilnUI/Core/MemBlocks.h"
#include "KilnUI/Manager/UIManager.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "Platform/StandInTrace.h"
#include "Types/List.h"

#include <algorithm>
#include <memory>
#include <string>

namespace KilnUI
{
namespace
{
constexpr size_t kMaxOverlayPath = 259;

// Takes out one entry per call. A control with two tags of equal hash is filed twice under it and
// has the hash recorded twice, so unregistering removes both.
template <typename T> void EraseFirst(std::vector<T>& list, const T& value)
{
    const auto it = std::find(list.begin(), list.end(), value);
    if (it != list.end())
        list.erase(it);
}

template <typename T> bool Contains(const std::vector<T>& list, const T& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Depth first, the control itself included; null child slots are skipped, but `control` must not
// be null.
void SetBranchDisabled(ControlBase* control, bool disabled)
{
    control->SetDisabled(disabled);
    for (int32_t i = 0; i < control->GetNumChildren(); ++i)
        if (ControlBase* child = control->GetChildAt(i))
            SetBranchDisabled(child, disabled);
}

// The controls whose ID or tag hashes to `hash`; the list is the caller's.
std::unique_ptr<Types::List<ControlBase*>> FindControls(uint32_t hash)
{
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    return std::unique_ptr<Types::List<ControlBase*>>(manager ? manager->FindControlsWithIdOrTag(hash) : nullptr);
}

template <typename F> void ForEach(Types::List<ControlBase*>* list, F&& function)
{
    if (!list)
        return;
    // Next(i) is read after the call, so `function` must leave node i in the list.
    for (uint32_t i = list->Head(); i != Types::List<ControlBase*>::END; i = list->Next(i))
        function((*list)[i]);
}
} // namespace

TutorialManager::TutorialManager()
{
    LuaSystem::LiveObjects::Register(this, "TutorialManager");
}

// The overlay is touched only while MemBlocksGeneration() still equals the value LoadOverlay
// stored when it created the context; otherwise the pointer is just dropped.
TutorialManager::~TutorialManager()
{
    LuaSystem::LiveObjects::UnregisterAll(this);
    // The overlay's memory may already be gone with the UI memory.
    if (m_pOverlay && m_uMemGeneration == MemBlocksGeneration())
    {
        m_pOverlay->Shutdown();
        m_pOverlay->DestroyControl();
    }
    m_pOverlay = nullptr;
}

void TutorialManager::Clear()
{
    m_TagLists.clear();
    m_ControlTags.clear();
    m_AlwaysReceiveInput.clear();
    m_TutorialControls.clear();
}

void TutorialManager::LoadOverlay(const char16_t* path)
{
    if (!path)
        return;
    // The context is created once; later calls reuse it and initialize it again under the new file
    // name.
    if (!m_pOverlay)
    {
        m_pOverlay = ContextBase::Create();
        m_uMemGeneration = MemBlocksGeneration();
        if (!m_pOverlay)
            return;
    }
    std::u16string name(path);
    if (name.size() > kMaxOverlayPath)
        name.resize(kMaxOverlayPath);
    m_pOverlay->SetBaseFileName(name.c_str());
    m_pOverlay->Initialize();
}

// Loading a layout is not enough to see it: m_bOverlayEnabled starts false, so EnableOverlay(true)
// is needed too.
void TutorialManager::RenderOverlay(Graphics::CommandStream* stream)
{
    static const float kOne = 1.0f;
    static const float kZero = 0.0f;
    if (m_bOverlayEnabled && m_pOverlay)
        m_pOverlay->Render(stream, ControlBase::NO_OFFSET, kOne, kOne, kZero);
}

// Linear search by hash. The pointer goes into m_TagLists, so registering or unregistering a
// control can invalidate it; copy the list before calling anything that might do so.
const std::vector<TutorialControl*>* TutorialManager::FindTagList(uint32_t hash) const
{
    for (const auto& entry : m_TagLists)
        if (entry.first == hash)
            return &entry.second;
    return nullptr;
}

void TutorialManager::RegisterTutorialControl(TutorialControl* control)
{
    if (!control)
        return;
    // Takes the nearest non-empty ID, starting at the control and climbing its parents: a control
    // without an ID inside a parent called "Shop" gets the name "Shop".
    const char* name = nullptr;
    for (const ControlBase* c = control; c && !name; c = c->GetParent())
        if (c->GetID() && *c->GetID())
            name = c->GetID();
    if (Contains(m_TutorialControls, control))
        return;
    m_TutorialControls.push_back(control);
    // The name becomes a tag before the loop below, so the control is also filed under the hash of
    // its own or its ancestor's ID.
    if (name)
        control->GetTags().emplace_back(name);
    for (const std::string& tag : control->GetTags())
    {
        const uint32_t hash = HashName(tag.c_str());
        auto list = std::find_if(m_TagLists.begin(), m_TagLists.end(), [&](const auto& e) { return e.first == hash; });
        if (list == m_TagLists.end())
        {
            m_TagLists.emplace_back(hash, std::vector<TutorialControl*>());
            // emplace_back may move the vector's storage, so the iterator is taken afresh.
            list = m_TagLists.end() - 1;
        }
        list->second.push_back(control);
        auto tags =
            std::find_if(m_ControlTags.begin(), m_ControlTags.end(), [&](const auto& e) { return e.first == control; });
        if (tags == m_ControlTags.end())
        {
            m_ControlTags.emplace_back(control, std::vector<uint32_t>());
            tags = m_ControlTags.end() - 1;
        }
        // Remembers the hash as filed, so unregistering still finds the right lists if the
        // control's tags change later.
        tags->second.push_back(hash);
    }
    control->SetFlags(TutorialControl::TUTORIAL_REGISTERED);
    // A registered control stays hidden until ShowControlsByID names it, unless it carries
    // ALWAYS_SHOW.
    if (!(control->GetFlags() & TutorialControl::ALWAYS_SHOW))
        control->SetFlags(ControlBase::HIDDEN);
}

void TutorialManager::UnregisterTutorialControl(TutorialControl* control)
{
    // The list is checked as well as the flag, because Clear empties the list and leaves the flag
    // set.
    if (!control || !(control->GetFlags() & TutorialControl::TUTORIAL_REGISTERED) ||
        !Contains(m_TutorialControls, control))
        return;
    auto tags =
        std::find_if(m_ControlTags.begin(), m_ControlTags.end(), [&](const auto& e) { return e.first == control; });
    if (tags != m_ControlTags.end())
    {
        for (uint32_t hash : tags->second)
        {
            auto list =
                std::find_if(m_TagLists.begin(), m_TagLists.end(), [&](const auto& e) { return e.first == hash; });
            if (list == m_TagLists.end())
                continue;
            EraseFirst(list->second, control);
            // Empty lists are dropped, so FindTagList returns null for a tag whose last control
            // has gone.
            if (list->second.empty())
                m_TagLists.erase(list);
        }
        m_ControlTags.erase(tags);
    }
    EraseFirst(m_TutorialControls, control);
    control->ClearFlags(TutorialControl::TUTORIAL_REGISTERED);
    control->SetFlags(ControlBase::HIDDEN);
}

void TutorialManager::AddControlToAlwaysReceiveInput(ControlBase* control)
{
    if (!control)
        return;
    control->SetFlags(ControlBase::TUTORIAL_HIGHLIGHT);
    m_AlwaysReceiveInput.push_back(control);
}

void TutorialManager::RemoveControlFromAlwaysReceiveInput(ControlBase* control)
{
    // A control that is not in this list keeps its highlight bit, which Highlight or
    // EnableControlsByIdOrTag may have set.
    if (!control || !Contains(m_AlwaysReceiveInput, control))
        return;
    control->ClearFlags(ControlBase::TUTORIAL_HIGHLIGHT);
    EraseFirst(m_AlwaysReceiveInput, control);
}

void TutorialManager::ClearPersistantInputControls()
{
    m_AlwaysReceiveInput.clear();
}

// Writes to the control's flags, so it must run while the control is still alive. std::remove
// takes out all matching entries: the input list accepts duplicates, and a single erase could
// leave a dangling pointer.
void TutorialManager::OnControlDestroyed(ControlBase* control)
{
    if (!control)
        return;
    control->ClearFlags(ControlBase::TUTORIAL_HIGHLIGHT);
    m_AlwaysReceiveInput.erase(std::remove(m_AlwaysReceiveInput.begin(), m_AlwaysReceiveInput.end(), control),
                               m_AlwaysReceiveInput.end());
    m_ShownControls.erase(std::remove(m_ShownControls.begin(), m_ShownControls.end(), control), m_ShownControls.end());
}

// Active by either the manager's own switch or the shared mode bit; without a UI manager the
// switch alone decides.
bool TutorialManager::IsActive()
{
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    return m_bActiveAlways || (manager && (manager->flags & KilnUI_UIManager::kFlagTutorialMode));
}

void TutorialManager::SetActiveFlag(bool on)
{
    if (KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal())
        manager->flags = on ? (manager->flags | KilnUI_UIManager::kFlagTutorialMode)
                            : (manager->flags & ~KilnUI_UIManager::kFlagTutorialMode);
}

uint32_t TutorialManager::GetHash(const char* name) const
{
    return name ? HashName(name) : 0;
}

void TutorialManager::SetState(int32_t state)
{
    // Any non-zero state, negative ones included, turns the switch on. The mode bit in the UI
    // manager is not changed here.
    SetActiveAlways(state != 0);
    Platform::StandInTrace::Record("TutorialManager", ("SetState " + std::to_string(state)).c_str());
}

void TutorialManager::AddActiveContext(ContextBase* context)
{
    AddControlToAlwaysReceiveInput(context);
}

bool TutorialManager::ProcessInput(const InputStruct& input)
{
    insideHighlight = false;
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    if (!manager)
        return false;
    bool taken = false;
    // A copy: a control's input may destroy listed controls, which leave the list at once.
    const std::vector<ControlBase*> listed = m_AlwaysReceiveInput;
    for (ControlBase* control : listed)
    {
        // Looks the pointer up in the live list before using it, so a control destroyed by an
        // earlier one's input is skipped without being dereferenced.
        if (!Contains(m_AlwaysReceiveInput, control) || !manager->IsInVisibleHierarchy(control))
            continue;
        const ZhqVector2 offset = manager->GetPositionRelativeToScreen(control->GetParent());
        // The call stands left of the ||, so the remaining controls still get the input after one
        // has taken it; swapping the operands would stop at the first taker.
        taken = control->ProcessInput(input, offset) || taken;
    }
    return taken;
}

void TutorialManager::Highlight(ControlBase* control, bool restrict)
{
    if (!Contains(m_ShownControls, control))
    {
        m_ShownControls.push_back(control);
        control->SetFlags(ControlBase::TUTORIAL_HIGHLIGHT);
    }
    if (restrict)
    {
        // Order matters: the whole branch is disabled first, then the control alone is enabled
        // again. A button with two children ends up enabled with both children disabled.
        SetBranchDisabled(control, true);
        control->SetDisabled(false);
    }
}

void TutorialManager::ShowControlsByID(const char* name, bool restrict)
{
    if (!name)
        return;
    const uint32_t hash = HashName(name);
    bool found = false;
    if (const std::vector<TutorialControl*>* list = FindTagList(hash))
    {
        found = true;
        // Works on a copy, so a change to the tag lists during the calls below cannot break the
        // loop.
        const std::vector<TutorialControl*> controls = *list;
        for (TutorialControl* control : controls)
        {
            control->SetHide(false);
            Highlight(control, restrict);
        }
    }
    // Second pass, for ordinary controls with this ID or tag. Tutorial controls in the result
    // count as found but are not highlighted here, since the tag list above serves them.
    const auto others = FindControls(hash);
    if (others && !others->IsEmpty())
        found = true;
    ForEach(others.get(), [&](ControlBase* control) {
        if (!TutorialControl::Cast(control))
            Highlight(control, restrict);
    });
    // With m_bActiveAlways set, the mode bit goes on even if nothing matched.
    if (found || m_bActiveAlways)
        SetActiveFlag(true);
}

void TutorialManager::HideControlsByID(const char* name, bool restore)
{
    if (!name)
        return;
    const uint32_t hash = HashName(name);
    if (const std::vector<TutorialControl*>* list = FindTagList(hash))
    {
        const std::vector<TutorialControl*> controls = *list;
        for (TutorialControl* control : controls)
        {
            if (!(control->GetFlags() & TutorialControl::ALWAYS_SHOW))
                control->SetHide(true);
            // Undoes the disabling done by `restrict` when the control was shown, enabling the
            // whole branch.
            if (restore)
                SetBranchDisabled(control, false);
            if (Contains(m_ShownControls, static_cast<ControlBase*>(control)))
            {
                control->ClearFlags(ControlBase::TUTORIAL_HIGHLIGHT);
                EraseFirst(m_ShownControls, static_cast<ControlBase*>(control));
            }
        }
    }
    // Catches shown controls the tag list did not cover, by their own ID or, for a tutorial
    // control without one, by tag. The index moves on only when nothing was erased, because an
    // erase shifts the next entry into slot i.
    for (size_t i = 0; i < m_ShownControls.size();)
    {
        ControlBase* control = m_ShownControls[i];
        const char* id = control->GetID();
        TutorialControl* tutorial = TutorialControl::Cast(control);
        if (id && *id && HashName(id) == hash)
        {
            control->ClearFlags(ControlBase::TUTORIAL_HIGHLIGHT);
            if (restore)
                SetBranchDisabled(control, false);
            m_ShownControls.erase(m_ShownControls.begin() + static_cast<std::ptrdiff_t>(i));
        }
        else if ((!id || !*id) && tutorial && tutorial->HasTag(name))
            m_ShownControls.erase(m_ShownControls.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    // The mode lasts as long as something is shown: with A and B shown, hiding A leaves it on and
    // hiding B ends it.
    if (m_ShownControls.empty() && !m_bActiveAlways)
        SetActiveFlag(false);
}

void TutorialManager::HideAll()
{
    for (const auto& entry : m_TagLists)
        for (TutorialControl* control : entry.second)
        {
            if (!(control->GetFlags() & TutorialControl::ALWAYS_SHOW))
                control->SetHide(true);
            control->ClearFlags(ControlBase::TUTORIAL_HIGHLIGHT);
        }
    m_ShownControls.clear();
    // Unlike HideControlsByID, this drops the mode bit whatever m_bActiveAlways says; IsActive
    // still returns true while that switch is on.
    SetActiveFlag(false);
}

// A non-null name replaces the given hash, and a hash of 0 does nothing. The highlight bit is set
// without an entry in m_ShownControls, so controls enabled here do not keep the mode on.
void TutorialManager::EnableControlsByIdOrTag(const char* name, uint32_t hash, bool enable)
{
    if (name)
        hash = HashName(name);
    if (hash == 0)
        return;
    const auto controls = FindControls(hash);
    ForEach(controls.get(), [&](ControlBase* control) {
        if (enable)
        {
            control->SetFlags(ControlBase::TUTORIAL_HIGHLIGHT);
            // Enables the ancestors themselves, not their other children. Disabling leaves the
            // ancestors as they are.
            for (ControlBase* p = control->GetParent(); p; p = p->GetParent())
                p->SetDisabled(false);
        }
        else
            control->ClearFlags(ControlBase::TUTORIAL_HIGHLIGHT);
        SetBranchDisabled(control, !enable);
    });
}
} // namespace KilnUI
