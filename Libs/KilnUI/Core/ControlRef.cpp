#include "KilnUI/Core/ControlRef.h"

#include "KilnUI/Core/ControlBase.h"
#include "KilnUI/Core/UILog.h"
#include "KilnUI/Lua/ControlBaseLua.h"
#include "LuaSystem/Exposure/LiveObjects.h"

namespace KilnUI
{
bool IsSameLiveControl(const ControlBase* control, uint32_t serial)
{
    // Only a live control's serial is read: the memory of a destroyed one may be anything.
    return control && LuaSystem::LiveObjects::IsLive(control, kControlBaseTypeName) && control->GetSerial() == serial &&
           !control->IsDestroyPending();
}

void LogPartGone(const ControlBase* owner, const char* part, bool& logged)
{
    if (logged)
        return;
    logged = true;
    const char* id = owner ? owner->GetID() : nullptr;
    LogUI("'%s': its %s was destroyed; calls that need it do nothing\r\n", id ? id : "", part);
}
} // namespace KilnUI
