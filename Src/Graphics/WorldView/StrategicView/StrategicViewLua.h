#pragma once
// The four reference-map globals scripts call ("StrategicView_ClearReferenceMap",
// "StrategicView_GetReferenceMapAlpha", "StrategicView_SetReferenceMap",
// "StrategicView_SetReferenceMapAlpha"), installed in every state the script system creates.
#include "FileSystem/PathBuffer.h"

#include <cstddef>
#include <cstdint>

struct lua_State;

struct StrategicViewLuaGlobal
{
    const char* name;
    int32_t index; // always -1
    int (*call)(lua_State* state);
    // Pushes a one-line description of the signature; returns 1.
    int (*describe)(lua_State* state);
};

// The four rows, in name order.
const StrategicViewLuaGlobal* StrategicView_GetLuaGlobals(size_t& count);
// Sets the four globals in the state.
void StrategicView_InstallLuaGlobals(lua_State* state);
// A script's UTF-8 path as a wide path: false for a null, empty or invalid text, one holding a
// NUL, or one longer than a path buffer holds.
bool StrategicView_ConvertScriptPath(const char* text, size_t length, FileSystem::PathBuffer& out);
