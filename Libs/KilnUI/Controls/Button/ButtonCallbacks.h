#pragma once
// The eleven button callback kinds: their Lua names ("Mouse" enumeration) and whether an
// invocation asks for the click sound.
#include <cstdint>

namespace KilnUI
{
class ButtonControlBase;

enum ButtonCallbackKind : int32_t
{
#define BUTTON_CALLBACK(kind, name, sound) BUTTON_##name = kind,
#include "KilnUI/Controls/Button/ButtonCallbacks.def"
#undef BUTTON_CALLBACK
};
constexpr int32_t kNumButtonCallbacks = 11;

// Handed to a native callback; valid only during the call.
struct ButtonCallbackData
{
    ButtonControlBase* m_pButton;
    int32_t m_iVoid1;
    int32_t m_iVoid2;
    int32_t m_iKind;
};

// A native callback: two words, set when either is non-null; called as invoker(target, data).
struct ButtonCallback
{
    void* m_pTarget = nullptr;
    void (*m_pfnInvoker)(void* target, const ButtonCallbackData* data) = nullptr;
    bool IsSet() const { return m_pTarget != nullptr || m_pfnInvoker != nullptr; }
};

// The Lua name of a kind ("eLClick", ...), null outside 0..10.
const char* GetButtonCallbackName(int32_t kind);
// Whether invoking the kind asks for the click sound.
bool ButtonCallbackPlaysSound(int32_t kind);
} // namespace KilnUI
