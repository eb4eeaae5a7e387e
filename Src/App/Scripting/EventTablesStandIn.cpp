/*
 * Reports success without touching the thread or reading the mask.
 */
#include "App/Scripting/EventTablesStandIn.h"

namespace LuaSystem
{
bool InstallEvents(lua_State* thread, uint32_t mask)
{
    (void)thread;
    (void)mask;
    return true;
}
} // namespace LuaSystem
