/*
 * Begin loads the root context, if this state owns it, before running the script; End unloads it
 * under the same flag, while the destructor unloads without checking the flag.
 */
#include "App/InitScreenState.h"

#include "App/FrontEndContexts.h"
#include "App/KeyboardLight.h"

namespace App
{
InitScreenState::~InitScreenState()
{
    UnloadRootContext(m_pContext);
}

void InitScreenState::Begin()
{
    SetKeyboardLightDefault();
    if (GetFlags() & kFlagOwnsUIContext)
        LoadContext();
    RunScript();
}

void InitScreenState::End()
{
    if (GetFlags() & kFlagOwnsUIContext)
        UnloadRootContext(m_pContext);
}

void InitScreenState::LoadContext()
{
    LoadRootContext(m_pContext, kLayout);
}
} // namespace App
