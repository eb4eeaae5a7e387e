// The application's debug context: load and unload, its listeners, the panel's wiring, the
// log and the toggles.
#include "App/UI/DebugContext.h"

#include "App/AppUIManager.h"
#include "App/UI/DebugContextState.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "Events/Systems/GameCoreEvents.h"
#include "KilnUI/Context.h"
#include "KilnUI/Controls/Button/ButtonControlBase.h"
#include "KilnUI/Controls/Button/CheckBoxControl.h"
#include "KilnUI/Controls/Containers/ScrollPanelControl.h"
#include "KilnUI/Controls/Containers/StackControl.h"
#include "KilnUI/Controls/EditBox/EditBoxControl.h"
#include "KilnUI/Controls/Graph/GraphControl.h"
#include "KilnUI/Controls/Grid/GridControl.h"
#include "KilnUI/Controls/Slider/SliderControl.h"
#include "KilnUI/Controls/TextControl/TextControl.h"
#include "KilnUI/Core/HashName.h"
#include "KilnUI/Core/InstanceMap.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Managers/TutorialManager.h"
#include "Platform/SpinLock.h"

#include <cstring>
#include <sched.h>
#include <type_traits>

namespace App::DebugUI
{
using KilnUI::ControlBase;

namespace
{
// The listeners' object: any stable address, so removal finds the same delegate.
constinit char s_listenerTag = 0;

// ---- Control table.
struct ControlRow
{
    // Spelled exactly as the control is registered in the layout; SetupDebugPanel looks the
    // control up by this string.
    const char* name;
    Kind kind;
    Slot slot;
};

// Built from the same list as the Slot enum, so an entry added to the .def gets its name, kind and
// slot together. The order of rows does not matter to SetupDebugPanel, which stores by each row's
// slot.
constexpr ControlRow kControls[] = {
#define DEBUG_CONTROL(name, kind) {#name, Kind::kind, Slot::name},
#include "App/UI/DebugControls.def"
#undef DEBUG_CONTROL
};
static_assert(std::size(kControls) == static_cast<size_t>(Slot::Count));

// Guards the static_casts made elsewhere: a handle is cast to its control class with no further
// check, so a slot's kind in the .def has to match the class its users cast to. The control must
// not be null.
bool IsKind(const ControlBase* control, Kind kind)
{
    const uint8_t type = control->GetType();
    switch (kind)
    {
    case Kind::Any:
        return true;
    case Kind::Button:
        // Buttons are tested with a predicate, not one type code, so more than one code can pass
        // as a button.
        return KilnUI::ButtonControlBase::IsButtonTypeCode(type);
    case Kind::Stack:
        return type == KilnUI::StackControl::kTypeCode;
    case Kind::ScrollPanel:
        return type == KilnUI::ScrollPanelControl::kTypeCode;
    case Kind::EditBox:
        return type == KilnUI::EditBoxControl::kTypeCode;
    case Kind::CheckBox:
        return type == KilnUI::CheckBoxControl::kTypeCode;
    case Kind::Graph:
        return type == KilnUI::GraphControl::kTypeCode;
    case Kind::Slider:
        return type == KilnUI::SliderControl::kTypeCode;
    case Kind::Label:
        return type == ControlBase::TYPE_TEXT;
    }
    return false;
}

// ---- Re-layout helpers.
void RelayoutDebugStack()
{
    if (ControlBase* stack = Handle(Slot::DebugStack))
    {
        stack->CalculateSize();
        stack->ReprocessAnchoring();
    }
}

// Flips the panel's own hidden flag, so the control itself holds the state. The stack is laid out
// again afterwards because its visible children have changed.
void TogglePanel(Slot slot)
{
    if (ControlBase* panel = Handle(slot))
        panel->SetHide(!panel->IsHidden());
    RelayoutDebugStack();
}

void OnDebugPanelButton(void*, const KilnUI::ButtonCallbackData*)
{
    TogglePanel(Slot::DebugPanel);
}

void OnLogButton(void*, const KilnUI::ButtonCallbackData*)
{
    TogglePanel(Slot::LogPanel);
}

// The target is the Section whose address SetupDebugPanel handed to the check box. It lives in the
// static DebugState, so the pointer stays valid even when the handles are looked up again. The new
// visibility comes from the grid's present state, not from the check box's.
void OnDebugSectionToggled(void* target, const KilnUI::ButtonCallbackData*)
{
    Section& section = *static_cast<Section*>(target);
    // Both are null when SetupDebugPanel did not find the expected chain of parents; the check box
    // then does nothing.
    if (!section.grid || !section.scroll)
        return;
    section.grid->SetHide(!section.grid->IsHidden());
    static_cast<KilnUI::ScrollPanelControl*>(section.scroll)->CalculateInternalSize();
    RelayoutDebugStack();
}

void OnTimeOfDaySlider(void*, const KilnUI::SliderControl::CallbackRecord* record)
{
    if (record)
        OnTimeOfDay(record->m_fValue);
}

// ---- Listeners.
void OnToggleDebugUI(void*, const void*)
{
    // Null before Load has created the context and after Unload, while the listener may already be
    // registered.
    KilnUI::ContextBase* context = State().context;
    if (!context)
        return;
    context->SetHide(!context->IsHidden());
    if (!context->IsHidden())
        if (ControlBase* focus = context->FindNextFocus(-1, false))
            focus->TakeFocus();
}

void OnDebugConsoleOutput(void*, const void* payload)
{
    const auto* data = static_cast<const UIEvent::UIE_DebugConsoleOutputData*>(payload);
    // One byte longer than the event's array: a text that fills the array completely need not have
    // a terminator, so the whole array is copied and a zero put after it.
    char line[sizeof data->m_szText + 1];
    std::memcpy(line, data->m_szText, sizeof data->m_szText);
    line[sizeof data->m_szText] = '\0';
    AppendLog(line);
}

void OnDebugConsoleInput(void*, const void* payload)
{
    const auto* data = static_cast<const UIEvent::UIE_DebugConsoleInputData*>(payload);
    char line[sizeof data->m_szText + 1];
    std::memcpy(line, data->m_szText, sizeof data->m_szText);
    line[sizeof data->m_szText] = '\0';
    ExecuteLine(line);
}

// The event names the context it concerns, so the pointer is compared with our own; the load of
// another context must not rewire this panel.
void OnContextLoaded(void*, const void* payload)
{
    const auto* data = static_cast<const UIEvent::UIE_ContextLoadedData*>(payload);
    KilnUI::ContextBase* context = State().context;
    if (context && data->m_pContext == context)
        SetupDebugPanel();
}

void OnCameraUpdated(void*, const void* payload)
{
    const auto* data = static_cast<const LocalMachineEvent::CameraUpdatedData*>(payload);
    OnCamera(data->m_fX, data->m_fY, data->m_fZoom, data->m_fTilt, data->m_fCurve, data->m_uStateFlag != 0);
}

void OnTurnTimingsEvent(void*, const void* payload)
{
    // The two figures are read as 4-byte integers at byte offsets 4 and 8 of the payload. Copying
    // with memcpy makes no demand on the payload's alignment.
    int32_t endTurn = 0;
    int32_t ai = 0;
    std::memcpy(&endTurn, static_cast<const char*>(payload) + 4, 4);
    std::memcpy(&ai, static_cast<const char*>(payload) + 8, 4);
    OnTurnTimings(endTurn, ai);
}

using Handler = void (*)(void*, const void*);

template <typename E> void AddListener(Handler handler)
{
    Events::Subscribe<E>(Events::ListenerDelegate(&s_listenerTag, handler));
}

// Builds a delegate from the same tag address and handler as AddListener, since removal has to
// match what was added. Game core events are removed by number from their global system, the
// others by event type.
template <typename E> void RemoveListener(Handler handler)
{
    const Events::ListenerDelegate listener(&s_listenerTag, handler);
    if constexpr (std::is_same_v<typename E::SystemType, Events::GameCoreSystem>)
        EventSystem_GameCore::RemoveListener(E::kNumber, listener, &g_EventSystemGameCore);
    else
        Events::Unsubscribe<E>(listener);
}

// Holds the two template instantiations for one event as plain function pointers, so events of
// different types fit in one table.
struct ListenerRow
{
    void (*add)(Handler handler);
    void (*remove)(Handler handler);
    Handler handler;
};

#define DEBUG_LISTENER(event, handler)                                                                                 \
    {                                                                                                                  \
        &AddListener<event>, &RemoveListener<event>, &handler                                                          \
    }
// Load and Unload both walk this table, so a listener added here is also removed.
constexpr ListenerRow kListeners[] = {
    DEBUG_LISTENER(UIEvent::ToggleDebugUI, OnToggleDebugUI),
    DEBUG_LISTENER(UIEvent::DebugConsoleOutput, OnDebugConsoleOutput),
    DEBUG_LISTENER(UIEvent::DebugConsoleInput, OnDebugConsoleInput),
    DEBUG_LISTENER(UIEvent::ContextLoaded, OnContextLoaded),
    DEBUG_LISTENER(LocalMachineEvent::Camera_Updated, OnCameraUpdated),
    DEBUG_LISTENER(GameCoreEvent::TurnTimings, OnTurnTimingsEvent),
};
#undef DEBUG_LISTENER
} // namespace

// Built on first use, which the language makes thread-safe. That covers construction only: later
// access to the members is not synchronised, apart from the atomic panelReady.
DebugState& State()
{
    static DebugState state;
    return state;
}

// Null until SetupDebugPanel has run, after Unload, and when the layout has no control of the
// right name and kind, so callers test the result. Slot::Count is not a valid argument.
ControlBase* Handle(Slot slot)
{
    return State().handles[static_cast<size_t>(slot)];
}

KilnUI::ContextBase* GetContext()
{
    return State().context;
}

bool IsPanelReady()
{
    // Pairs with the release stores: a thread that reads true also sees the handles and sections
    // written before the flag was set.
    return State().panelReady.load(std::memory_order_acquire);
}

// Listeners are added before there is a context; until then their handlers find a null context or
// an unready panel. Without a UI manager they stay registered with no context, and Unload still
// removes them.
void Load()
{
    for (const ListenerRow& row : kListeners)
        row.add(row.handler);
    ResetConsole();
    ResetRings();
    State().memoryAge = -1.0f;

    KilnUI::KilnUI_UIManager* manager = KilnUI::KilnUI_UIManager::GetGlobal();
    if (!manager)
        return;
    // Held until the explicit Unlock below, so a return added in between would leave the lock
    // taken.
    while (!ContextCreationLock().TryLock())
        sched_yield();
    KilnUI::ContextBase* context = manager->CreateContextBlock();
    if (context)
    {
        context->SetBaseFileName(kLayout);
        manager->GetTutorialManager().AddActiveContext(context);
        // Set before Initialize, because OnContextLoaded ignores a load event whose context is not
        // the one stored here.
        State().context = context;
        context->Initialize();
        context->SetHide(true);
        context->m_InputHandler = KilnUI::ContextBase::InputDelegate(&DebugInputHandler);
        context->SetLayer(kDebugLayer);
        // Last, under the UI lock: this runs on the initialisation job, and once it is a root the
        // main thread's UI update reads it.
        manager->AddRootContext(context);
    }
    ContextCreationLock().Unlock();
}

// Listeners go first, so no event handler is called for a context being torn down. The handles and
// sections point at controls of that context and are cleared along with it.
void Unload()
{
    for (const ListenerRow& row : kListeners)
        row.remove(row.handler);
    DebugState& state = State();
    if (KilnUI::ContextBase* context = state.context)
    {
        if (ControlBase* graph = Handle(Slot::FrameGraph))
            static_cast<KilnUI::GraphControl*>(graph)->DeleteAllDataSets();
        if (KilnUI::KilnUI_UIManager* manager = KilnUI::KilnUI_UIManager::GetGlobal())
            manager->RemoveRootContext(context);
        context->Shutdown();
        context->DestroyControl();
        state.context = nullptr;
    }
    state.panelReady.store(false, std::memory_order_release);
    for (ControlBase*& handle : state.handles)
        handle = nullptr;
    for (Section& section : state.sections)
        section.grid = section.scroll = nullptr;
    ClearLog();
}

// Can be entered again for a new load event: the ready flag is lowered while the pointers are
// replaced and raised at the end. Controls that are missing leave null handles and skip their
// wiring; the panel still becomes ready.
void SetupDebugPanel()
{
    DebugState& state = State();
    KilnUI::ContextBase* context = state.context;
    if (!context)
        return;
    state.panelReady.store(false, std::memory_order_release);
    for (const ControlRow& row : kControls)
    {
        ControlBase* control = context->FindRegisteredControl(row.name);
        // The layout is outside input: a control of another kind is never taken as this one.
        state.handles[static_cast<size_t>(row.slot)] = control && IsKind(control, row.kind) ? control : nullptr;
    }

    if (auto* button = static_cast<KilnUI::ButtonControlBase*>(Handle(Slot::DebugPanelButton)))
        button->SetNativeCallback(KilnUI::BUTTON_eLClick, {nullptr, &OnDebugPanelButton});
    if (auto* button = static_cast<KilnUI::ButtonControlBase*>(Handle(Slot::LogButton)))
        button->SetNativeCallback(KilnUI::BUTTON_eLClick, {nullptr, &OnLogButton});

    for (size_t i = 0; i < kSectionCount; ++i)
    {
        Section& section = state.sections[i];
        section.grid = section.scroll = nullptr;
        // Only the stack is looked up by name; the scroll panel is its parent and the grid its
        // grandparent. Both are stored or neither, so a section never has just one of them.
        ControlBase* stack = Handle(kSectionRows[i].stack);
        ControlBase* scroll = stack ? stack->GetParent() : nullptr;
        ControlBase* grid = scroll ? scroll->GetParent() : nullptr;
        if (scroll && grid && scroll->GetType() == KilnUI::ScrollPanelControl::kTypeCode &&
            grid->GetType() == KilnUI::GridControl::kTypeCode)
        {
            section.scroll = scroll;
            section.grid = grid;
        }
        if (auto* check = static_cast<KilnUI::CheckBoxControl*>(Handle(kSectionRows[i].check)))
            check->SetNativeCheckHandler({&section, &OnDebugSectionToggled});
    }

    WireConsoleEdit(Handle(Slot::ConsoleEdit));

    if (auto* graph = static_cast<KilnUI::GraphControl*>(Handle(Slot::FrameGraph)))
    {
        graph->SetDomain(0.0f, static_cast<float>(kRingSamples));
        // The domain is as wide as the ring, since PlotRing puts the newest sample at x = 512. The
        // tick interval is an integer division: 512 / 10 gives 51.
        graph->SetXTickInterval(static_cast<float>(kRingSamples / 10));
        // UpdateFrameStats finds both data sets by these names, so a rename has to be made there
        // too.
        graph->CreateDataSet("FrameTime");
        if (KilnUI::DataSet* wait = graph->CreateDataSet("GPUWaitTime"))
            if (KilnUI::KilnUI_UIManager* manager = KilnUI::KilnUI_UIManager::GetGlobal())
                wait->SetColor(manager->GetColor("Vlq6Blue"));
    }
    if (auto* slider = static_cast<KilnUI::SliderControl*>(Handle(Slot::TODSlider)))
        slider->SetNativeSliderCallback(nullptr, &OnTimeOfDaySlider);

    state.panelReady.store(true, std::memory_order_release);
}

// Lines that arrive before the panel is ready are dropped, not queued. The first 256 lines each
// build a label; after that no more are built.
void AppendLog(const char* line)
{
    DebugState& state = State();
    KilnUI::ContextBase* context = state.context;
    ControlBase* stack = Handle(Slot::LogStack);
    if (!context || !stack || !IsPanelReady())
        return;
    KilnUI::TextControl* label = nullptr;
    if (state.logCount < kMaxLogLines)
    {
        KilnUI::InstanceMap names;
        ControlBase* instance = context->BuildInstance("LogText", names, stack);
        if (!instance)
            return;
        ControlBase* text = names.Find(KilnUI::HashName("Text"));
        if (!text || text->GetType() != ControlBase::TYPE_TEXT)
        {
            // Without its label the line is not shown, and the copy must not pile up.
            instance->DestroyControl();
            return;
        }
        label = static_cast<KilnUI::TextControl*>(text);
        state.logLabels[(state.logHead + state.logCount) % kMaxLogLines] = label;
        ++state.logCount;
    }
    else
    {
        // The oldest label becomes the newest line, moved to the end of the stack.
        label = state.logLabels[state.logHead];
        state.logHead = (state.logHead + 1) % kMaxLogLines;
        ++state.logReused;
        label->ChangeParent(stack);
    }
    label->SetText(line);
    // Sizes go from the inside out: the text decides the stack's size and the stack the scroll
    // panel's content, so the scroll value is set last.
    stack->CalculateSize();
    if (auto* scroll = static_cast<KilnUI::ScrollPanelControl*>(Handle(Slot::LogScroll)))
    {
        scroll->CalculateInternalSize();
        scroll->ReprocessAnchoring();
        scroll->SetScrollValue(1.0f);
    }
}

void ClearLog()
{
    DebugState& state = State();
    // Only the counters are reset. The old pointers stay in logLabels, but with logCount at 0 none
    // is read before it is overwritten.
    state.logHead = state.logCount = state.logReused = 0;
}

uint32_t GetLogLineCount()
{
    return State().logCount;
}

// Index 0 is the oldest line and logCount - 1 the newest; anything beyond gives null.
ControlBase* GetLogLabel(uint32_t index)
{
    const DebugState& state = State();
    return index < state.logCount ? state.logLabels[(state.logHead + index) % kMaxLogLines] : nullptr;
}

// Counts the lines that took over an old label since the last ClearLog; added to logCount it gives
// the lines shown since then.
uint32_t GetLogReusedCount()
{
    return State().logReused;
}
} // namespace App::DebugUI
