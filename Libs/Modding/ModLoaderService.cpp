/*
 * Loads one mod file at a time into the database, choosing the reader by file extension.
 * Initialize must run first: it builds the set of loading procedures that LoadFile hands to a
 * fresh ModStore. LoadFile wraps the reader in a savepoint and undoes both the rows and the
 * additions to the caller's list when the load does not succeed.
 */
#include "Modding/ModLoaderService.h"

#include "Database/Database.h"
#include "Database/StoredProcedureSet.h"
#include "Modding/FilePath.h"
#include "Modding/MapFileModLoader.h"
#include "Modding/ModInfoLoader.h"
#include "Modding/ModStore.h"
#include "Modding/ProcedureTables.h"

namespace Modding
{
namespace
{
constexpr const char* kLoadSavepoint = "ModLoaderLoadFile";
}

ModLoader::~ModLoader()
{
    delete m_procedures;
}

bool ModLoader::Initialize(IFramework* framework)
{
    // Lets Initialize be called again without leaking the earlier set.
    delete m_procedures;
    m_procedures = nullptr;
    m_framework = framework;
    if (!framework || !framework->GetDatabase())
        return false;
    m_procedures = new StoredProcedureSet(framework->GetDatabase(), true, kLoadModContext);
    bool all = true;
    for (const RequiredProcedure& procedure : kLoadModProcedures)
    {
        if (!m_procedures->Has(procedure.name))
        {
            framework->LogError((std::string("Missing Stored Procedure - ") + procedure.name).c_str());
            // The loop goes on, so one run logs each missing procedure.
            all = false;
        }
    }
    return all;
}

bool ModLoader::Shutdown()
{
    delete m_procedures;
    m_procedures = nullptr;
    m_framework = nullptr;
    return true;
}

bool ModLoader::LoadFile(const FilePath& path, uint32_t scannedFileId, RowIdList& newMods)
{
    const bool metadata = FilePath::HasExtension(path, ".modinfo");
    if (!m_framework || !m_procedures || (!metadata && !FilePath::HasExtension(path, ".vlq6map")))
        return false;
    Database::IDatabaseConnection1* db = m_framework->GetDatabase();
    if (!db)
        return false;

    // One mod's rows go in together: a load that fails leaves none of them behind.
    const bool savepoint = db->CreateSavepoint(kLoadSavepoint);
    // Made anew for each file, so the mod id and the count of unlisted file warnings do not carry
    // over.
    ModStore store(*m_framework, *m_procedures, path.GetUtf8());
    const size_t before = newMods.size();
    const ModInfoResult result = metadata ? LoadModInfo(*m_framework, store, path, scannedFileId, newMods)
                                          : LoadMapFileMod(*m_framework, store, path, scannedFileId, newMods);
    if (savepoint)
    {
        if (result != ModInfoResult::kLoaded)
        {
            db->RollbackToSavepoint(kLoadSavepoint);
            // Drops ids whose rows were just rolled back: a list that held 3 ids before the load
            // holds those 3 again.
            newMods.resize(before);
        }
        // Needed after a rollback too, since rolling back to a savepoint leaves it open.
        db->ReleaseSavepoint(kLoadSavepoint);
    }
    if (result == ModInfoResult::kLoaded)
        m_framework->LogMessage("Loaded a mod!");
    else if (result == ModInfoResult::kFailed)
        m_framework->LogError("Failed to load mod :(");
    return result == ModInfoResult::kLoaded;
}
} // namespace Modding
