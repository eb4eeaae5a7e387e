/*
 * Turns each kind of mod record into a call of a stored procedure. The methods share one pattern:
 * fetch the query by name, bind its parameters from index 1, and let Run execute and reset it.
 * AddMod and AddPart hand back the new row id that later calls need, and GetFileId links a part's
 * item to a file stored earlier by AddFile. The methods without a result skip the record quietly
 * when the query is missing or a binding fails.
 */
#include "Modding/ModStore.h"

#include "Database/Database.h"
#include "Database/StoredProcedureSet.h"
#include "Modding/Interfaces.h"
#include "Modding/ProcedureTables.h"

namespace Modding
{
namespace
{
// A null pointer is stored as NULL, while an empty string stays empty text.
bool BindOptionalText(Database::DatabaseQuery* query, int32_t index, const char* text)
{
    return text ? query->BindText(index, text) : query->BindNull(index);
}

// Binds by length, so the text is not cut at an embedded NUL. The size is checked first because
// the length parameter is a signed 32-bit number.
bool BindString(Database::DatabaseQuery* query, int32_t index, const std::string& text)
{
    if (text.size() > static_cast<size_t>(INT32_MAX))
        return false;
    return query->BindTextWithLength(index, text.data(), static_cast<int32_t>(text.size()));
}
} // namespace

// Judges the text alone and does not touch the disk. Both slash kinds separate segments:
// "data/a.xml" passes, while "/a.xml", "C:a.xml" and "data\..\a.xml" are refused.
bool IsContainedModPath(const std::string& path)
{
    if (path.empty() || path.find('\0') != std::string::npos)
        return false;
    if (path[0] == '/' || path[0] == '\\')
        return false;
    const char first = path[0];
    if (path.size() >= 2 && path[1] == ':' && ((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z')))
        return false;
    size_t start = 0;
    // The bound includes path.size() so that the last segment is tested as well. For "a/../b" the
    // segments are [0,1) "a" and [2,4) "..", which ends the search. A name such as "a..b" passes,
    // because the whole segment is compared.
    while (start <= path.size())
    {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = path.size();
        if (path.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

ModStore::ModStore(IFramework& framework, StoredProcedureSet& procedures, const char* source)
    : m_framework(framework), m_procedures(procedures), m_source(source ? source : "")
{
}

// Goes through the same table as ModLoader::Initialize, but logs nothing.
bool ModStore::HasAll()
{
    bool all = true;
    for (const RequiredProcedure& procedure : kLoadModProcedures)
        if (!m_procedures.Has(procedure.name))
            all = false;
    return all;
}

// Null when the procedure is not available; the callers here test for that before binding.
Database::DatabaseQuery* ModStore::Get(const char* name)
{
    return m_procedures.Get(name, false);
}

bool ModStore::Run(Database::DatabaseQuery* query, uint32_t* rowId)
{
    const bool ran = query->Execute();
    // Reset comes before the result is looked at, so the query can be used again after a failure
    // too.
    query->Reset();
    if (!ran)
        return false;
    if (!rowId)
        return true;
    Database::IDatabaseConnection1* db = m_framework.GetDatabase();
    // Read only after a successful insertion, and before another one can replace it. On a failed
    // insertion the connection would still report an older row.
    const int64_t last = db ? db->GetLastInsertRowId() : 0;
    // Row ids are kept in 32 bits, so only 1 to 4294967295 is accepted; 0 therefore stays free to
    // mean no row.
    if (last < 1 || last > static_cast<int64_t>(UINT32_MAX))
        return false;
    *rowId = static_cast<uint32_t>(last);
    return true;
}

bool ModStore::AddMod(uint32_t scannedFileId, const std::string& modId, int32_t version, uint32_t& modRowId)
{
    Database::DatabaseQuery* query = Get("AddMod");
    if (!query)
        return false;
    if (!query->BindInt64(1, scannedFileId) || !BindString(query, 2, modId) || !query->BindInt(3, version))
        return false;
    // Cleared first, so that a failed insertion cannot leave the caller with an old id.
    modRowId = 0;
    return Run(query, &modRowId) && modRowId != 0;
}

void ModStore::AddProperty(uint32_t modRowId, const std::string& name, const char* value)
{
    if (Database::DatabaseQuery* query = Get("AddProperty"))
        if (query->BindInt64(1, modRowId) && BindString(query, 2, name) && BindOptionalText(query, 3, value))
            Run(query, nullptr);
}

void ModStore::AddRelation(uint32_t modRowId, const std::string& otherId, const char* relationship, const char* title)
{
    if (Database::DatabaseQuery* query = Get("AddModRelation"))
        if (query->BindInt64(1, modRowId) && BindString(query, 2, otherId) && query->BindText(3, relationship) &&
            BindOptionalText(query, 4, title))
            Run(query, nullptr);
}

bool ModStore::AddFile(uint32_t modRowId, const std::string& path, uint32_t* fileRowId)
{
    if (!IsContainedModPath(path))
    {
        m_framework.LogWarning(
            ("Refused a mod file path that leaves its mod folder: " + path + " (mod " + m_modId + ", " + m_source + ")")
                .c_str());
        // Still listed, so the components that name it see a file that never resolves (the
        // file service refuses it quietly) rather than an empty list that fails them.
        if (path.empty() || path.find('\0') != std::string::npos)
            return false;
    }
    // A path that was only warned about arrives here as well, so true means that the row was
    // stored, not that the path stays inside the mod folder.
    Database::DatabaseQuery* query = Get("AddFile");
    if (!query || !query->BindInt64(1, modRowId) || !BindString(query, 2, path))
        return false;
    return Run(query, fileRowId);
}

void ModStore::AddLocalizedText(uint32_t modRowId, const std::string& tag, const std::string& locale, const char* text)
{
    if (Database::DatabaseQuery* query = Get("AddLocalizedText"))
        if (query->BindInt64(1, modRowId) && BindString(query, 2, tag) && BindString(query, 3, locale) &&
            BindOptionalText(query, 4, text))
            Run(query, nullptr);
}

// Limits the log for one ModStore, which serves one file load. Calls 1 to 8 name their file, call
// 9 says that further ones are not named, and later calls only count.
void ModStore::WarnUnlistedItem(ModPart part, const std::string& partName, const std::string& path)
{
    constexpr uint32_t kNamedPerFile = 8;
    const std::string where = " (mod " + m_modId + ", " + m_source + ")";
    if (m_unlistedWarnings < kNamedPerFile)
        m_framework.LogWarning(("Left out a file the mod's Files section does not list: " + path + " (" + partName +
                                (part == ModPart::kComponent ? " component, mod " : " setting, mod ") + m_modId + ", " +
                                m_source + ")")
                                   .c_str());
    else if (m_unlistedWarnings == kNamedPerFile)
        m_framework.LogWarning(("Further files the mod's Files section does not list are not named" + where).c_str());
    ++m_unlistedWarnings;
}

// Gives 0 when the mod has no such path, the query is missing or the id does not fit 32 bits.
// ReadPart takes 0 as unlisted.
uint32_t ModStore::GetFileId(uint32_t modRowId, const std::string& path)
{
    Database::DatabaseQuery* query = Get("GetFileId");
    if (!query)
        return 0;
    uint32_t fileRowId = 0;
    if (query->BindInt64(1, modRowId) && BindString(query, 2, path) && query->Step())
    {
        const int64_t value = query->GetColumnInt64(0);
        if (value > 0 && value <= static_cast<int64_t>(UINT32_MAX))
            fileRowId = static_cast<uint32_t>(value);
    }
    // Comes after the column is read, because a reset ends the current row. It also runs when a
    // binding or the step failed.
    query->Reset();
    return fileRowId;
}

// Settings and components share their logic and differ only in the procedure name. A null id is
// stored as NULL, and rowId is 0 unless the insertion gave a usable one.
bool ModStore::AddPart(ModPart part, uint32_t modRowId, const char* id, const std::string& type, uint32_t& rowId)
{
    Database::DatabaseQuery* query = Get(part == ModPart::kSetting ? "AddSetting" : "AddComponent");
    if (!query)
        return false;
    if (!query->BindInt64(1, modRowId) || !BindOptionalText(query, 2, id) || !BindString(query, 3, type))
        return false;
    rowId = 0;
    return Run(query, &rowId);
}

void ModStore::AddPartFile(ModPart part, uint32_t rowId, uint32_t fileRowId, int32_t priority)
{
    if (Database::DatabaseQuery* query = Get(part == ModPart::kSetting ? "AddSettingFile" : "AddComponentFile"))
        if (query->BindInt64(1, rowId) && query->BindInt64(2, fileRowId) && query->BindInt(3, priority))
            Run(query, nullptr);
}

void ModStore::AddPartProperty(ModPart part, uint32_t rowId, const std::string& name, const char* value)
{
    if (Database::DatabaseQuery* query = Get(part == ModPart::kSetting ? "AddSettingProperty" : "AddComponentProperty"))
        if (query->BindInt64(1, rowId) && BindString(query, 2, name) && BindOptionalText(query, 3, value))
            Run(query, nullptr);
}
} // namespace Modding
