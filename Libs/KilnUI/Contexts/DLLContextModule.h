#pragma once
// What a native UI-context module may export (every export is optional). The module file is
// "<layout name>_Linux64_FinalRelease.so" beside the program; the program loads a private copy
// ("..._o.so") so the module can be rebuilt while it runs.
#include "Types/Math/ZhqVector.h"

namespace KilnUI
{
class ContextBase;
class KilnUI_UIManager;
struct InputStruct;
} // namespace KilnUI

extern "C"
{
    // "Initialize": after the context's controls are initialized.
    typedef void (*DLLContextInitializeFn)(KilnUI::ContextBase* context, KilnUI::KilnUI_UIManager* manager);
    // "ShutDown", "OnHide", "OnShow".
    typedef void (*DLLContextNotifyFn)(void);
    // "Update": every frame, before the context's controls; the frame time in seconds.
    typedef void (*DLLContextUpdateFn)(float dt);
    // "ProcessInput": input the context's controls did not consume; true when the module took it.
    typedef bool (*DLLContextInputFn)(const KilnUI::InputStruct* input, const ZhqVector2* offset);
}
