#pragma once
// `include` for script threads: runs listed script files by name or by pattern. Only files
// of `IncludeFileList` (the script system's GetScriptFile listing) can be run, so a name can
// never reach a path outside the catalogs.
#include "LuaVM/LuaVM.h"

namespace LuaSystem
{
// Sets the environment's `include` (a new "lInclude" closure over `IncludeFileList`, built on
// first use) and `traceback` (the main state's debug.traceback). Raises on failure.
void InstallIncludeAndTraceback(lua_State* mainState, int environmentIndex);
// Rebuilds `IncludeFileList` from the script system's listing ("lRefreshIncludeFileList").
int RefreshIncludeFileList(lua_State* state);
} // namespace LuaSystem
