#pragma once
// Per-class type-registration callbacks, run by InstallTypes with both exposure tables on the
// stack. The UI binding fills the list at start-up (explicit calls, no static initialisers).
#include <cstdint>

struct lua_State;

namespace TypeExposures
{
using TypeCallback = void (*)(lua_State* state, int argument);

struct RegistrationCallbacks
{
    static constexpr uint32_t kCapacity = 1024;
    TypeCallback m_aCallbacks[kCapacity];
    uint64_t m_uCount;
};

RegistrationCallbacks& GetRegistrationCallbacks();
// Appends; false (nothing changes) when full or null.
bool AddRegistrationCallback(TypeCallback callback);
} // namespace TypeExposures
