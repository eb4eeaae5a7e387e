#pragma once
// The "Modding_LoadMod" procedures as the metadata readers call them. A row id is handed out
// only after the insertion that made it succeeded, so a failed insertion never lends its items
// the row of an older one.
#include <cstdint>
#include <string>

class StoredProcedureSet;
namespace Database
{
class DatabaseQuery;
class IDatabaseConnection1;
} // namespace Database

namespace Modding
{
class IFramework;

enum class ModPart
{
    kSetting,
    kComponent,
};

class ModStore
{
public:
    ModStore(IFramework& framework, StoredProcedureSet& procedures, const char* source);

    // All 13 procedures exist.
    bool HasAll();
    bool AddMod(uint32_t scannedFileId, const std::string& modId, int32_t version, uint32_t& modRowId);
    void AddProperty(uint32_t modRowId, const std::string& name, const char* value);
    void AddRelation(uint32_t modRowId, const std::string& otherId, const char* relationship, const char* title);
    // Stores the path. One that leaves the mod's folder is warned about and stored all the
    // same (the file service never resolves it); an empty one or one holding NUL is not.
    bool AddFile(uint32_t modRowId, const std::string& path, uint32_t* fileRowId);
    void AddLocalizedText(uint32_t modRowId, const std::string& tag, const std::string& locale, const char* text);
    uint32_t GetFileId(uint32_t modRowId, const std::string& path);
    bool AddPart(ModPart part, uint32_t modRowId, const char* id, const std::string& type, uint32_t& rowId);
    void AddPartFile(ModPart part, uint32_t rowId, uint32_t fileRowId, int32_t priority);
    void AddPartProperty(ModPart part, uint32_t rowId, const std::string& name, const char* value);

    // An item naming a file the mod's Files section does not hold is left out; the first few
    // are named so the modder sees which file of which part never loads.
    void WarnUnlistedItem(ModPart part, const std::string& partName, const std::string& path);

    void SetModId(const std::string& modId) { m_modId = modId; }

private:
    Database::DatabaseQuery* Get(const char* name);
    // Runs the bound query; with rowId, the inserted row's id (false when it is not usable).
    bool Run(Database::DatabaseQuery* query, uint32_t* rowId);

    IFramework& m_framework;
    StoredProcedureSet& m_procedures;
    std::string m_source; // the file being loaded, for warnings
    std::string m_modId;
    uint32_t m_unlistedWarnings = 0;
};

// A path relative to a mod's folder that stays inside it: not empty, not rooted, no drive or
// server prefix, no ".." segment.
bool IsContainedModPath(const std::string& path);
} // namespace Modding
