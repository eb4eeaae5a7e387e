// A loaded module that reaches the UI event system only through the program's export, as
// the gameplay library does; its other symbols resolve against the executable.
#include "Events/Core/Dispatch.h"
#include "Events/Core/ListenerList.h"
#include "KilnUI/Events/UIEventSystem.h"

#include <cstring>

namespace
{
// Subscribes a handler to the debug console input event and keeps a count and the latest text in
// module globals for the caller to query. Events raised before plugin_subscribe succeeds are not
// counted, and plugin_unsubscribe leaves both globals as they are.
uint32_t g_uReceived = 0;
char g_szLast[256];

void OnConsoleInput(void*, const void* payload)
{
    const auto* input = static_cast<const UIEvent::UIE_DebugConsoleInputData*>(payload);
    // Copies 256 bytes whatever the text's length, so m_szText must be at least that large; the
    // last byte is then zeroed to guarantee a terminator.
    std::memcpy(g_szLast, input->m_szText, sizeof g_szLast);
    g_szLast[sizeof g_szLast - 1] = 0;
    ++g_uReceived;
}
} // namespace

extern "C" __attribute__((visibility("default"))) int plugin_subscribe()
{
    EventSystem_UI* block = EXP_GetUIEventSystem();
    if (!block)
        return 0;
    return Events::AddListener(block->m_aDescriptors[UIEvent::DebugConsoleInput::kNumber],
                               Events::UISystem::RegistrationLock(),
                               Events::ListenerDelegate(nullptr, &OnConsoleInput)) != Events::ListenerList::END;
}

extern "C" __attribute__((visibility("default"))) void plugin_unsubscribe()
{
    EventSystem_UI* block = EXP_GetUIEventSystem();
    // The delegate is rebuilt from the same null context and function that were registered, to
    // identify the listener.
    Events::RemoveListener(&block->m_aDescriptors[UIEvent::DebugConsoleInput::kNumber],
                           Events::UISystem::RegistrationLock(), Events::ListenerDelegate(nullptr, &OnConsoleInput));
}

extern "C" __attribute__((visibility("default"))) uint32_t plugin_received(char* last, uint32_t size)
{
    if (last && size)
    {
        std::strncpy(last, g_szLast, size - 1);
        last[size - 1] = 0;
    }
    return g_uReceived;
}
