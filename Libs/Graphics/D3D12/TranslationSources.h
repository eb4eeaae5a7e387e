#pragma once
// What command translation reads of the renderer's handle-backed records: global draw states
// and the shader and program sets (package instances) draws and dispatches name.
#include "Graphics/CommandRecords.h"

#include <cstdint>

namespace Graphics
{
// A package instance: its constant-set handles (count at most 4) and the package it is of
// (SP for shader sets, CP for program sets).
struct PackageInstanceInfo
{
    uint32_t count;
    uint32_t package;
    uint16_t handles[4];
};

// The global state block of a handle; null past the table.
const DrawState* GetGlobalDrawState(uint32_t state);
// False for handles never made.
bool GetShaderSetInfo(uint32_t handle, PackageInstanceInfo& out);
bool GetProgramSetInfo(uint32_t handle, PackageInstanceInfo& out);
// A command set's own constants in place of the instance's: a binding pair whose slot is one of
// the instance's constant sets and whose handle is a constant set of the same type and size (a
// clone of it) replaces that entry. Other pairs (texture slots, the globals' slots) leave the
// instance's handles as they are.
void UseSetClones(const CommandSet& set, PackageInstanceInfo& info);
} // namespace Graphics
