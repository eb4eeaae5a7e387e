#pragma once
// Reads a ".modinfo" document and stores the mod through the "Modding_LoadMod" procedures.
#include "Modding/Interfaces.h"

namespace Modding
{
class ModStore;

enum class ModInfoResult
{
    kLoaded,
    kFailed,
    kUnreadable, // the file could not be read: neither success nor failure is logged
};

// The largest metadata file read; anything longer is refused before it is parsed.
inline constexpr uint64_t kMaxModInfoBytes = 16u * 1024u * 1024u;

ModInfoResult LoadModInfo(IFramework& framework, ModStore& store, const FilePath& path, uint32_t scannedFileId,
                          RowIdList& newMods);
} // namespace Modding
