#pragma once
// Reads the mod tables of a map file (a SQLite database from outside, opened read-only) and
// stores the mod through the "Modding_LoadMod" procedures.
#include "Modding/ModInfoLoader.h"

namespace Modding
{
ModInfoResult LoadMapFileMod(IFramework& framework, ModStore& store, const FilePath& path, uint32_t scannedFileId,
                             RowIdList& newMods);
} // namespace Modding
