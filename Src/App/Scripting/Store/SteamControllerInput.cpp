/*
 * Turns polled controller states into triggered input actions. Each connected controller is
 * matched by name against the registered actions, and every match yields both a binding source in
 * the input bindings and a poll entry here. Update first picks up new controllers, then compares
 * each entry with its last seen state and dispatches a temporary binding equal to the registered
 * one. The list of known controllers keeps a controller from being bound twice and lets Refresh
 * rebuild the poll entries.
 */
#include "App/Scripting/Store/SteamControllerInput.h"

#include "App/Input/InputBindings.h"
#include "Platform/StandInTrace.h"
#include "Store/Controller.h"

#include <algorithm>
#include <iterator>
#include <memory>

namespace App
{
namespace
{
// Indexed by the store's origin value; 0 has no name.
constexpr const char* kOriginNames[] = {
    "",
    "A",
    "B",
    "X",
    "Y",
    "Left Bumper",
    "Right Bumper",
    "Left Grip",
    "Right Grip",
    "Start",
    "Back",
    "Left Pad Touch",
    "Left Pad Swipe",
    "Left Pad Click",
    "Left Pad DPad North",
    "Left Pad DPad South",
    "Left Pad DPad West",
    "Left Pad DPad East",
    "Right Pad Touch",
    "Right Pad Swipe",
    "Right Pad Click",
    "Right Pad DPad North",
    "Right Pad DPad South",
    "Right Pad DPad West",
    "Right Pad DPad East",
    "Left Trigger",
    "Left Trigger Click",
    "Right Trigger",
    "Right Trigger Click",
    "Left Stick",
    "Left Stick Click",
    "Left Stick DPad North",
    "Left Stick DPad South",
    "Left Stick DPad West",
    "Left Stick DPad East",
    "Gyro Move",
    "Gyro Pitch",
    "Gyro Yaw",
    "Gyro Roll",
};
// The table is indexed directly by origin, so it must grow in step with the enumeration; a
// mismatch stops the build.
static_assert(std::size(kOriginNames) == k_EControllerActionOrigin_Count);
} // namespace

const char* SteamControllerBinding::GetDisplayString()
{
    ISteamController* controller = SteamController();
    if (m_Display.empty() && controller)
    {
        // Origins are read for the action set current at this call, so the kept text describes
        // that set even if another one is activated later.
        const ControllerActionSetHandle_t set = controller->GetCurrentActionSet(m_uController);
        EControllerActionOrigin origins[STEAM_CONTROLLER_MAX_ORIGINS] = {};
        // The result bounds the loop over a fixed array; a negative count becomes 0 and leaves the
        // text empty, so the next call asks again.
        const int count = std::clamp(controller->GetDigitalActionOrigins(m_uController, set, m_uAction, origins), 0,
                                     STEAM_CONTROLLER_MAX_ORIGINS);
        for (int i = 0; i < count; ++i)
        {
            if (i > 0)
                m_Display += '+';
            m_Display += SteamControllerInput::GetOriginName(origins[i]);
        }
    }
    return m_Display.c_str();
}

bool SteamControllerBinding::Equals(const InputGesture* other) const
{
    // The kind must match before the cast below, since other gesture types share the base class.
    if (!other || other->GetKind() != kKind)
        return false;
    const auto* binding = static_cast<const SteamControllerBinding*>(other);
    // The source id is left out on purpose: Refresh takes a new one for each controller, and the
    // same pair must still compare equal.
    return binding->m_uController == m_uController && binding->m_uAction == m_uAction;
}

SteamControllerInput::SteamControllerInput(InputBindings& bindings) : m_Bindings(bindings)
{
    ISteamController* controller = SteamController();
    if (!controller)
        return;
    // The interface is initialised before the set handle is looked up, and the set is activated
    // before any action is polled.
    controller->Init();
    const ControllerActionSetHandle_t set = controller->GetActionSetHandle(kActionSet);
    controller->ActivateActionSet(STEAM_CONTROLLER_HANDLE_ALL_CONTROLLERS, set);
    AddNewControllers();
}

SteamControllerInput::~SteamControllerInput()
{
    // The shut-down trace lists this step; it keeps its place there.
    Platform::StandInTrace::Record("SteamControllerInput", "Delete");
    if (ISteamController* controller = SteamController())
        controller->Shutdown();
}

void SteamControllerInput::AddNewControllers()
{
    ISteamController* controller = SteamController();
    if (!controller)
        return;
    ControllerHandle_t handles[STEAM_CONTROLLER_MAX_COUNT] = {};
    const int count = std::clamp(controller->GetConnectedControllers(handles), 0, STEAM_CONTROLLER_MAX_COUNT);
    for (int i = 0; i < count; ++i)
    {
        if (std::find(m_Controllers.begin(), m_Controllers.end(), handles[i]) != m_Controllers.end())
            continue;
        m_Controllers.push_back(handles[i]);
        AddController(handles[i]);
    }
}

void SteamControllerInput::AddController(uint64_t handle)
{
    ISteamController* controller = SteamController();
    if (!controller)
        return;
    // Taken once per call, so all bindings made here for one controller share a source id.
    const int32_t sourceId = m_Bindings.TakeNextSourceId();
    for (uint32_t i = 0; i < m_Bindings.GetActionCount(); ++i)
    {
        int32_t actionId = 0;
        if (!m_Bindings.GetActionIdByIndex(i, actionId))
            continue;
        const char* name = m_Bindings.GetActionIdentifier(actionId);
        const ControllerDigitalActionHandle_t action = name ? controller->GetDigitalActionHandle(name) : 0;
        // A zero handle means there is no digital action of that name; the input action then gets
        // neither a binding nor a poll entry.
        if (action == 0)
            continue;
        m_Bindings.AddBindingSource(actionId, std::make_shared<SteamControllerBinding>(sourceId, handle, action));
        m_Poll.push_back({false, action, handle, sourceId});
    }
}

bool SteamControllerInput::Update()
{
    ISteamController* controller = SteamController();
    // Returning before any state is read keeps lastState untouched, so a button pressed during
    // suspension and still held counts as a press afterwards.
    if (m_Bindings.IsSuspended() || !controller)
        return false;
    AddNewControllers();
    bool handled = false;
    // Indexed: a dispatch may reach code that refreshes the list.
    for (size_t i = 0; i < m_Poll.size(); ++i)
    {
        const ControllerDigitalActionData_t data =
            controller->GetDigitalActionData(m_Poll[i].controller, m_Poll[i].action);
        // An inactive action is skipped without recording its state. For an active one, the states
        // up, down, down, up dispatch once, at the first down.
        if (!data.bActive || data.bState == m_Poll[i].lastState)
            continue;
        // Recorded before the dispatch, because afterwards index i may refer to a different entry
        // or to none.
        m_Poll[i].lastState = data.bState;
        if (!data.bState)
            continue;
        const SteamControllerBinding pressed(m_Poll[i].sourceId, m_Poll[i].controller, m_Poll[i].action);
        // The trigger call stands left of the "or", so an earlier handled press does not keep
        // later ones from being dispatched.
        handled = m_Bindings.TriggerGesture(pressed) || handled;
    }
    return handled;
}

void SteamControllerInput::Refresh()
{
    m_Poll.clear();
    // Iterates over a copy, so the loop stays valid if the member list changes while bindings are
    // added.
    const std::vector<uint64_t> known = m_Controllers;
    for (uint64_t handle : known)
        AddController(handle);
}

const char* SteamControllerInput::GetOriginName(int32_t origin)
{
    if (origin < 0 || static_cast<size_t>(origin) >= std::size(kOriginNames))
        return "";
    return kOriginNames[origin];
}
} // namespace App
