#include "LuaSystem/Exposure/RegistrationCallbacks.h"

#include "Platform/Log.h"

namespace TypeExposures
{
RegistrationCallbacks& GetRegistrationCallbacks()
{
    static RegistrationCallbacks s_Callbacks{};
    return s_Callbacks;
}

bool AddRegistrationCallback(TypeCallback callback)
{
    RegistrationCallbacks& list = GetRegistrationCallbacks();
    if (!callback)
        return false;
    if (list.m_uCount >= RegistrationCallbacks::kCapacity)
    {
        // That type will have no metatables in new states: say so once per type.
        Platform::LogLinePrintf(u"Lua.log", "Type registration dropped: the list holds at most %u callbacks",
                                RegistrationCallbacks::kCapacity);
        return false;
    }
    list.m_aCallbacks[list.m_uCount++] = callback;
    return true;
}
} // namespace TypeExposures
