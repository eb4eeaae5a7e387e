/*
 * Translates one host event at a time into an InputStruct and hands it to the UI.
 * TranslateAppInput finds the event's row in kKinds and calls its handler, which first updates the
 * shared key-state table, button bits or pointer position and then builds the record from that
 * updated state. Keys and characters are offered to the edit box with the keyboard focus before
 * the manager sees them, and mouse records go to the drag focus when there is one. Whatever passes
 * through Dispatch and is refused is queued as an orphan, so other code can still react to it.
 */
#include "KilnUI/Input/TranslateAppInput.h"

#include "AppHost/HostEvent.h"
#include "KilnUI/Controls/EditBox/EditBoxControl.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Input/KeyState.h"
#include "KilnUI/Input/KeyboardLayout.h"
#include "KilnUI/Manager/InputStruct.h"
#include "KilnUI/Manager/KeyActions.h"
#include "KilnUI/Manager/UIManager.h"
#include "Platform/NumberConversion.h"

#include <cstring>

namespace KilnUI
{
namespace
{
using Manager = KilnUI_UIManager;
using Handler = bool (*)(Manager& manager, const AppHost::HostEvent& event, uint8_t type);

// Input types of the records.
constexpr uint8_t kTypeKeyDown = 0;
constexpr uint8_t kTypeKeyUp = 1;
constexpr uint8_t kTypeCharacter = 2;
constexpr uint8_t kTypePadDown = 9;
constexpr uint8_t kTypePadUp = 10;
constexpr uint8_t kTypeAnalog = 11;
constexpr uint8_t kTypeMouseMove = 12;
constexpr uint8_t kTypeWheel = 22;
constexpr uint8_t kTypeWheelHorizontal = 23;
constexpr uint8_t kTypePointerUpdate = 28;
constexpr uint8_t kTypePointerDown = 29;
constexpr uint8_t kTypePointerUp = 30;
constexpr uint8_t kTypePointerLeave = 33;
constexpr uint8_t kTypeLButtonDown = 13;

// An unchecked downcast: it is valid only because kKinds pairs each event kind with a handler that
// casts to that kind's struct. A new row must keep that pairing.
template <typename T> const T& As(const AppHost::HostEvent& event)
{
    return static_cast<const T&>(event);
}

// Truncated toward zero, then the low 16 bits (a plain cast of an out-of-range float is
// undefined).
int16_t Low16(float value)
{
    // Going through unsigned keeps the bit pattern: 40000.7 becomes 40000 and is stored as -25536,
    // while -1.5 becomes -1.
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(Platform::WrapToInt32(value)) & 0xFFFFu));
}

int16_t Low16(int32_t value)
{
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu));
}

// Queue may give no record; the input is then dropped silently. The record is copied whole, so
// m_aRecord has to be at least as large as InputStruct.
void PostOrphan(const InputStruct& input)
{
    if (auto record = Events::Queue<UIEvent::OrphanUserInput>())
        std::memcpy(record->m_aRecord, &input, sizeof input);
}

bool Dispatch(Manager& manager, const InputStruct& input)
{
    if (manager.ProcessInput(input))
        return true;
    PostOrphan(input);
    return false;
}

// While a control holds the drag focus it gets every mouse record directly, and the event counts
// as consumed whatever the control does with it. The manager's own routing is skipped and no
// orphan is posted during a drag.
bool DeliverMouse(Manager& manager, const InputStruct& input)
{
    if (ControlBase* drag = manager.GetDragFocus())
    {
        drag->ProcessInput(input, ZhqVector2(0.0f, 0.0f));
        return true;
    }
    return Dispatch(manager, input);
}

// The pointer fields from the manager's pointer state.
InputStruct PointerRecord(const Manager& manager, uint8_t type, uint8_t flags)
{
    const Manager::MouseState& mouse = manager.GetMouseState();
    InputStruct input = InputStruct::Pointer(type, Low16(mouse.position.x), Low16(mouse.position.y), flags);
    // The second argument is the horizontal movement, not a wheel value; the wheel itself is 0
    // here and OnWheel fills it in later.
    input.SetWheel(0, Low16(mouse.delta.x));
    input.m_iDY = Low16(mouse.delta.y);
    input.m_fNormalizedX = mouse.normalized.x;
    input.m_fNormalizedY = mouse.normalized.y;
    input.m_fNormalizedDX = mouse.normalizedDelta.x;
    input.m_fNormalizedDY = mouse.normalizedDelta.y;
    return input;
}

// Callers update the key-state table first, so the record for pressing Shift already carries the
// Shift flag and the one for releasing it does not. The same flags choose the shifted character.
InputStruct KeyRecord(uint8_t type, int32_t code)
{
    uint8_t flags = 0;
    AddModifierBits(flags);
    InputStruct input = InputStruct::Key(type, static_cast<uint32_t>(code), flags);
    input.m_uCharacter = KeyboardLayout::MapCharacter(code, (flags & InputStruct::kShift) != 0);
    GetKeyActionTable().Translate(input);
    return input;
}

bool OnFocus(Manager& manager, const AppHost::HostEvent& event, uint8_t)
{
    // A key released while another application has the focus may send no key-up here, so keeping
    // the old state could leave it stuck down.
    ClearKeyState();
    manager.SetAppFocus(event.type == AppHost::HostEventType::Activated);
    return true;
}

bool OnCharacter(Manager& manager, const AppHost::HostEvent& event, uint8_t type)
{
    const uint16_t character = As<AppHost::HostEventChar>(event).character;
    // The edit box has first claim; a character it refuses goes on to the manager, carried in the
    // record's code argument.
    if (EditBoxControl* focus = manager.GetKeyboardFocus())
        if (focus->HandleCharacter(character))
            return true;
    return Dispatch(manager, InputStruct::Key(type, character));
}

bool OnKeyDown(Manager& manager, const AppHost::HostEvent& event, uint8_t type)
{
    const int32_t code = As<AppHost::HostEventKeyDown>(event).keyCode;
    // Has to be read before SetKeyState, or every first press would look like an auto-repeat to
    // the edit box.
    const bool alreadyDown = IsKeyDown(code);
    SetKeyState(code, true);
    // With Shift or Control held the tilde key is handled as an ordinary key, so it can still be
    // typed. This test comes before the edit box, which therefore does not see the press that
    // toggles the console.
    if (manager.GetEnableDebugMenu() && code == AppHost::KEY_TILDE && !IsKeyDown(AppHost::KEY_SHIFT) &&
        !IsKeyDown(AppHost::KEY_CONTROL))
    {
        // Raised at once: the console opens before the next frame's publish.
        Events::Raise<UIEvent::ToggleDebugUI>();
        return true;
    }
    if (EditBoxControl* focus = manager.GetKeyboardFocus())
        if (focus->HandleKeyDown(code, alreadyDown))
            return true;
    return Dispatch(manager, KeyRecord(type, code));
}

bool OnKeyUp(Manager& manager, const AppHost::HostEvent& event, uint8_t type)
{
    const int32_t code = As<AppHost::HostEventKeyUp>(event).keyCode;
    // Recorded before anyone is offered the event, so the table is right even when the edit box
    // takes the key-up.
    SetKeyState(code, false);
    if (EditBoxControl* focus = manager.GetKeyboardFocus())
        if (focus->HandleKeyUp(code))
            return true;
    return Dispatch(manager, KeyRecord(type, code));
}

bool OnPadDown(Manager& manager, const AppHost::HostEvent& event, uint8_t type)
{
    const auto& pad = As<AppHost::HostEventPadButtonDown>(event);
    // A repeated down of a held button is swallowed as consumed, so one press gives one record.
    // This relies on OnPadUp clearing the entry. Codes outside the table are not recorded, so
    // their repeats pass through.
    if (IsKeyDown(pad.keyCode))
        return true;
    SetKeyState(pad.keyCode, true);
    // Pad records carry the Shift bit whatever the keyboard is doing, on the way up as well. With
    // Shift at 0x04, a double press gives 0x06.
    const uint8_t flags = uint8_t(InputStruct::kShift | (pad.doublePress ? 0x02 : 0x00));
    return Dispatch(manager, InputStruct::Key(type, static_cast<uint32_t>(pad.keyCode), flags));
}

bool OnPadUp(Manager& manager, const AppHost::HostEvent& event, uint8_t type)
{
    const int32_t code = As<AppHost::HostEventPadButtonUp>(event).keyCode;
    SetKeyState(code, false);
    return Dispatch(manager, InputStruct::Key(type, static_cast<uint32_t>(code), InputStruct::kShift));
}

bool OnStick(Manager& manager, const AppHost::HostEvent& event, uint8_t type)
{
    const auto& stick = As<AppHost::HostEventPadStick>(event);
    // Stick 1 is sent as code 1 and any other value as code 0.
    InputStruct input = InputStruct::Key(type, stick.stick == 1 ? 1u : 0u);
    input.SetAnalog(stick.x, stick.y);
    return Dispatch(manager, input);
}

uint8_t PointerFlags()
{
    uint8_t flags = GetMouseButtonBits();
    AddModifierBits(flags);
    return flags;
}

bool OnWheel(Manager& manager, const AppHost::HostEvent& event, uint8_t)
{
    const auto& wheel = As<AppHost::HostEventMouseWheel>(event);
    // The direction picks the type here, so the type in the kKinds row is not used. The position
    // is the last one stored by OnMouseMove.
    const uint8_t type = wheel.horizontal ? kTypeWheelHorizontal : kTypeWheel;
    InputStruct input = PointerRecord(manager, type, PointerFlags());
    // SetWheel sets the horizontal movement too, so the value PointerRecord put there is passed
    // back in to keep it.
    input.SetWheel(Low16(wheel.delta), static_cast<int16_t>(input.GetMouseDX()));
    return DeliverMouse(manager, input);
}

bool OnMouseMove(Manager& manager, const AppHost::HostEvent& event, uint8_t type)
{
    const auto& move = As<AppHost::HostEventMouseMove>(event);
    const float scale = manager.GetPixelScale();
    // Host pixels become UI units: x = 300 at a scale of 1.5 is stored as 200. The move has to
    // come before PointerRecord, which reads position and deltas back from the manager.
    manager.MoveMouseTo(ZhqVector2(float(move.x) / scale, float(move.y) / scale));
    return DeliverMouse(manager, PointerRecord(manager, type, PointerFlags()));
}

// Mouse buttons by action 1..9: {type, button bit, key-state entry (-1: none), posts a forced up}.
struct ButtonRow
{
    uint8_t type;
    uint8_t bit;
    int32_t key;
    bool down;
    bool forcedUp;
};
// Found by action - 1, so the rows must stay in action order: action 5 reads row 4, the right
// button's release. The third row of each button sets its bit but leaves the key-state entry
// alone.
constexpr ButtonRow kButtons[] = {
    {13, InputStruct::kLeftButton, AppHost::KEY_LBUTTON, true, false},
    {14, InputStruct::kLeftButton, AppHost::KEY_LBUTTON, false, true},
    {15, InputStruct::kLeftButton, -1, true, false},
    {16, InputStruct::kRightButton, AppHost::KEY_RBUTTON, true, false},
    {17, InputStruct::kRightButton, AppHost::KEY_RBUTTON, false, true},
    {18, InputStruct::kRightButton, -1, true, false},
    {19, InputStruct::kMiddleButton, AppHost::KEY_MBUTTON, true, false},
    {20, InputStruct::kMiddleButton, AppHost::KEY_MBUTTON, false, true},
    {21, InputStruct::kMiddleButton, -1, true, false},
};

bool OnMouseButton(Manager& manager, const AppHost::HostEvent& event, uint8_t)
{
    const int32_t action = As<AppHost::HostEventMouseButton>(event).action;
    if (action < 1 || action > 9)
        return false; // the X buttons and unknown actions: not for the UI
    const ButtonRow& row = kButtons[action - 1];
    const uint8_t bits = GetMouseButtonBits();
    // Only this button's bit changes: with left and right held (0x60), releasing left (0x20)
    // leaves 0x40.
    SetMouseButtonBits(row.down ? uint8_t(bits | row.bit) : uint8_t(bits & ~row.bit));
    if (row.key >= 0)
        SetKeyState(row.key, row.down);
    // Starts from 0 rather than PointerFlags, so button records carry the modifiers but not the
    // held buttons, unlike moves and wheel turns.
    uint8_t flags = 0;
    AddModifierBits(flags);
    const InputStruct input = PointerRecord(manager, row.type, flags);
    // Every release is also queued separately, so its listeners learn of it even when a drag focus
    // or a control takes the normal record.
    if (row.forcedUp)
        if (auto record = Events::Queue<UIEvent::ForcedButtonUp>())
            std::memcpy(record->m_aRecord, &input, sizeof input);
    if (row.type == kTypeLButtonDown)
        if (EditBoxControl* focus = manager.GetKeyboardFocus())
            focus->TestDropFocus();
    return DeliverMouse(manager, input);
}

// Uses the touch's own position, scaled like the mouse, and leaves the manager's mouse state
// untouched. The pointer id is copied bit for bit into m_uWord1, where OnPointerUp puts it too.
InputStruct TouchRecord(const Manager& manager, const AppHost::HostEventPointer& pointer, uint8_t type)
{
    const float scale = manager.GetPixelScale();
    uint8_t flags = 0;
    AddModifierBits(flags);
    InputStruct input =
        InputStruct::Pointer(type, Low16(float(pointer.x) / scale), Low16(float(pointer.y) / scale), flags);
    std::memcpy(&input.m_uWord1, &pointer.pointerId, sizeof pointer.pointerId);
    return input;
}

bool OnPointerDown(Manager& manager, const AppHost::HostEvent& event, uint8_t type)
{
    return Dispatch(manager, TouchRecord(manager, As<AppHost::HostEventPointer>(event), type));
}

// The record has no position, just the modifiers and the pointer id that ties it to the earlier
// down.
bool OnPointerUp(Manager& manager, const AppHost::HostEvent& event, uint8_t type)
{
    uint8_t flags = 0;
    AddModifierBits(flags);
    InputStruct input = InputStruct::Key(type, 0, flags);
    const int32_t id = As<AppHost::HostEventPointerUp>(event).pointerId;
    std::memcpy(&input.m_uWord1, &id, sizeof id);
    return Dispatch(manager, input);
}

bool OnPointerMove(Manager& manager, const AppHost::HostEvent& event, uint8_t type)
{
    // Whatever the UI does with a touch move, it is never an orphan.
    manager.ProcessInput(TouchRecord(manager, As<AppHost::HostEventPointer>(event), type));
    return true;
}

bool OnPlain(Manager& manager, const AppHost::HostEvent&, uint8_t type)
{
    return Dispatch(manager, InputStruct::Key(type, 0));
}

// One row per host-event kind the UI reads: {kind, input type, handler}.
struct KindRow
{
    AppHost::HostEventType kind;
    uint8_t type;
    Handler handler;
};
// Searched from the top, and the first match wins. OnFocus, OnWheel and OnMouseButton ignore the
// type column and work out their own.
constexpr KindRow kKinds[] = {
    {AppHost::HostEventType::Activated, 0, &OnFocus},
    {AppHost::HostEventType::Deactivated, 0, &OnFocus},
    {AppHost::HostEventType::Char, kTypeCharacter, &OnCharacter},
    {AppHost::HostEventType::KeyDown, kTypeKeyDown, &OnKeyDown},
    {AppHost::HostEventType::KeyUp, kTypeKeyUp, &OnKeyUp},
    {AppHost::HostEventType::PadButtonDown, kTypePadDown, &OnPadDown},
    {AppHost::HostEventType::PadButtonUp, kTypePadUp, &OnPadUp},
    {AppHost::HostEventType::PadStick, kTypeAnalog, &OnStick},
    {AppHost::HostEventType::MouseWheel, kTypeWheel, &OnWheel},
    {AppHost::HostEventType::MouseMove, kTypeMouseMove, &OnMouseMove},
    {AppHost::HostEventType::MouseButton, kTypeLButtonDown, &OnMouseButton},
    {AppHost::HostEventType::PointerDown, kTypePointerDown, &OnPointerDown},
    {AppHost::HostEventType::PointerUp, kTypePointerUp, &OnPointerUp},
    {AppHost::HostEventType::PointerMove, kTypePointerUpdate, &OnPointerMove},
    {AppHost::HostEventType::MouseLeave, kTypePointerLeave, &OnPlain},
};
} // namespace

bool TranslateAppInput(const AppHost::HostEvent& event)
{
    // Without a manager nothing is recorded or posted, not even the key state.
    Manager* manager = Manager::GetGlobal();
    if (!manager)
        return false;
    for (const KindRow& row : kKinds)
    {
        if (row.kind == event.type)
            return row.handler(*manager, event, row.type);
    }
    // An event kind with no row is still announced as an orphan, with a default record that says
    // nothing about the event.
    PostOrphan(InputStruct());
    return false;
}
} // namespace KilnUI
