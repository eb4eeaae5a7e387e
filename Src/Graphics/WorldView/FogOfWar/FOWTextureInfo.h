#pragma once
// What the fog reads of a texture entry an art value names: its handle, size and name hash.
// The art binds package references; tests hand their own records through a reader of theirs.
#include <cstdint>

struct FOWTextureInfo
{
    uint16_t handle = 0;
    uint16_t width = 0;
    uint16_t height = 0;
};

// Reads the resolved entry of a package-entry value (never null when called); false: none.
using FOWTextureReader = bool (*)(const void* entry, FOWTextureInfo& out);
// The package reader (a counted reference to a fog-of-war texture entry).
bool FOWReadPackageTexture(const void* entry, FOWTextureInfo& out);
// Null restores the package reader.
void FOWSetTextureReader(FOWTextureReader reader);
FOWTextureReader FOWGetTextureReader();
