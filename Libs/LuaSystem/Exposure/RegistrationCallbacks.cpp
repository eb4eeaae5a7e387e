#include "LuaSystem/Exposure/RegistrationCallbacks.h"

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
    if (!callback || list.m_uCount >= RegistrationCallbacks::kCapacity)
        return false;
    list.m_aCallbacks[list.m_uCount++] = callback;
    return true;
}
} // namespace TypeExposures
