#pragma once
// Loads a mod's metadata (".modinfo" documents and map files) into the mods database.
#include "Modding/Interfaces.h"

namespace Modding
{
class ModLoader final : public ModLoaderService
{
public:
    ~ModLoader() override;
    bool Initialize(IFramework* framework) override;
    bool Shutdown() override;
    bool BeginLoading() override { return true; }
    // The load's real result: false when the file could not be read or its mod not stored.
    bool LoadFile(const FilePath& path, uint32_t scannedFileId, RowIdList& newMods) override;
    bool EndLoading() override { return true; }

private:
    IFramework* m_framework = nullptr;
    StoredProcedureSet* m_procedures = nullptr;
};
} // namespace Modding
