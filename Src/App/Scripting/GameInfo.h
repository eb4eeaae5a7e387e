#pragma once
// The GameInfo script library: every table of the gameplay database as a read-only proxy
// whose rows are looked up by type name, hash, position or row id. The library table is the
// main-state global "GameInfo_Data"; it is emptied and refilled in place, never replaced, so
// scripts holding it stay current.
#include "LuaVM/LuaVM.h"

namespace Database
{
class IDatabaseConnection1;
}

namespace GameInfo
{
// Fills the table at `target` of the main state from the connection (nothing without one).
void BuildTables(lua_State* state, int target, Database::IDatabaseConnection1* connection);
// The content was rebuilt: the tables read the gameplay database again.
void Rebuild();
// The content is released: the tables empty, the global "GameCore" goes and the rows are
// collected.
void ReleaseGameData();
} // namespace GameInfo
