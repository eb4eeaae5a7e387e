/*
 * Answers icon lookups by name with four prepared SQLite statements. Initialize runs the schema
 * and prepares them. AddDatabaseFile and the Remove methods only edit a list of paths, and
 * RebuildDatabase turns that list into rows. A lookup first follows aliases to the final name,
 * then steps one statement and has Place turn the row into a pixel position. The statements are
 * shared members, so a method that steps one resets it before returning. A null m_pConnection
 * tells the methods that there is nothing to query.
 */
#include "KilnUI/Managers/IconManager.h"

#include "Database/XMLSerializer.h"
#include "Database/Database.h"
#include "KilnUI/Core/UILog.h"
#include "KilnUI/Manager/UIManager.h"
#include "LuaSystem/Exposure/LiveObjects.h"
#include "Platform/TextFile.h"
#include "Platform/Utf.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <string>

namespace KilnUI
{
namespace
{
// Owns the manager it points to: SetInstance deletes the one it replaces, so a manager handed over
// must come from new and must not be deleted elsewhere while it is set.
constinit std::atomic<IconManager*> g_instance{nullptr};

constexpr char kSchemaPath[] = "../../Assets/Database/IconManager.sql";
constexpr char kAliasSql[] = "SELECT Name, OtherName from IconAliases where Name = ? LIMIT 1";
// Index is quoted because it is an SQL keyword. FindIconAtlasNearestSize relies on the descending
// order to settle on the nearest size in one pass.
constexpr char kBySizeDescSql[] =
    "SELECT IconSize, AtlasIcons.'Index', Filename, IconsPerRow, OffsetH, OffsetV from IconAtlasTextures "
    "inner join AtlasIcons on IconAtlasTextures.Name = AtlasIcons.Atlas where AtlasIcons.Name = ? ORDER BY "
    "IconAtlasTextures.IconSize DESC;";
constexpr char kByNameAndSizeSql[] =
    "SELECT AtlasIcons.'Index', Filename, IconsPerRow, OffsetH, OffsetV from IconAtlasTextures inner join "
    "AtlasIcons on IconAtlasTextures.Name = AtlasIcons.Atlas where AtlasIcons.Name = ? and "
    "IconAtlasTextures.IconSize = ? LIMIT 1;";
// There is no ORDER BY, so for an icon held by several atlases SQLite decides which row comes
// first.
constexpr char kByNameSql[] =
    "SELECT IconSize, AtlasIcons.'Index', Filename, IconsPerRow, OffsetH, OffsetV from IconAtlasTextures "
    "inner join AtlasIcons on IconAtlasTextures.Name = AtlasIcons.Atlas where AtlasIcons.Name = ? LIMIT 1;";

size_t Length16(const char16_t* text)
{
    size_t length = 0;
    while (text[length])
        ++length;
    return length;
}

// Compares unit by unit, so another letter case or slash makes another path. The last test also
// tells a prefix apart: "ab" against "abc" ends by comparing the terminator with 'c'.
bool SamePath(const char16_t* a, const char16_t* b)
{
    while (*a && *a == *b)
        ++a, ++b;
    return *a == *b;
}

bool FitsInt32(int64_t value)
{
    return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

// Nulls the caller's pointer as well, so releasing twice does nothing.
void ReleaseQuery(Database::DatabaseQuery*& query)
{
    if (query)
        query->Release();
    query = nullptr;
}
} // namespace

IconManager::IconManager()
{
    // Scripts reach it as "IconManager" for its whole life.
    LuaSystem::LiveObjects::Register(this, "IconManager");
}

IconManager::~IconManager()
{
    // Unregistered before the teardown, so that scripts do not find the manager while its database
    // goes.
    LuaSystem::LiveObjects::UnregisterAll(this);
    if (m_bInitialized)
        Shutdown();
}

IconManager* IconManager::GetInstance()
{
    return g_instance.load();
}

void IconManager::SetInstance(IconManager* manager)
{
    // The swap comes before the delete, so GetInstance no longer returns the old manager while it
    // is being destroyed. Passing null just deletes the current one.
    IconManager* previous = g_instance.exchange(manager);
    if (previous && previous != manager)
        delete previous;
}

// Runs once until Shutdown: a repeated call returns true at once, even if the first one returned
// false.
bool IconManager::Initialize()
{
    if (m_bInitialized)
        return true;
    bool ok = false;
    bool scriptRan = false;
    Platform::TextFile schema;
    if (Database::Initialize())
        m_pConnection = Database::CreateConnection(":memory:", Database::kReadWrite | Database::kCreate, nullptr);
    const bool read = schema.ReadAll(kSchemaPath);
    if (m_pConnection && read)
    {
        // The schema must run before the Prepare calls, because SQLite cannot prepare a statement
        // on tables that do not exist yet.
        scriptRan = m_pConnection->ExecuteScript(schema.Text());
        m_pAliasQuery = m_pConnection->Prepare(kAliasSql);
        m_pBySizeDescQuery = m_pConnection->Prepare(kBySizeDescSql);
        m_pByNameAndSizeQuery = m_pConnection->Prepare(kByNameAndSizeSql);
        m_pByNameQuery = m_pConnection->Prepare(kByNameSql);
        // All four or nothing: if one statement is missing, ReleaseDatabase also drops the
        // connection. The lookups can therefore test m_pConnection alone and use the statements
        // unchecked.
        ok = m_pAliasQuery && m_pBySizeDescQuery && m_pByNameAndSizeQuery && m_pByNameQuery;
    }
    if (!ok)
        ReleaseDatabase();
    // Initialised either way: an empty manager answers every lookup with false.
    m_bInitialized = true;
    // A script that reported failure still leaves the database usable if the four statements could
    // be prepared; only the result is false.
    return ok && scriptRan;
}

// The statements go before the connection they were prepared on, since SQLite does not close a
// connection normally while it has live statements.
void IconManager::ReleaseDatabase()
{
    ReleaseQuery(m_pAliasQuery);
    ReleaseQuery(m_pBySizeDescQuery);
    ReleaseQuery(m_pByNameAndSizeQuery);
    ReleaseQuery(m_pByNameQuery);
    if (m_pConnection)
        m_pConnection->Release();
    m_pConnection = nullptr;
}

// Forgets the listed files too, so after a new Initialize they must be added again before a
// rebuild.
bool IconManager::Shutdown()
{
    ReleaseDatabase();
    m_Files.clear();
    m_bInitialized = false;
    return true;
}

// Looks the name up as an alias again and again until no row is found; what is left in `name` is
// the final name. A name without an alias comes back unchanged.
bool IconManager::ResolveAlias(const char* given, std::vector<char>& name)
{
    name.assign(given, given + std::strlen(given) + 1);
    // Mod documents can write a cycle; a chain longer than any sane one counts as not found.
    for (int32_t step = 0;; ++step)
    {
        m_pAliasQuery->BindText(1, name.data());
        const bool found = m_pAliasQuery->Step();
        if (found)
        {
            const char* other = m_pAliasQuery->GetColumnText(1);
            if (!other)
                other = "";
            name.assign(other, other + std::strlen(other) + 1);
        }
        // Reset comes after the copy above, because column text from SQLite is no longer valid
        // once the statement is reset.
        m_pAliasQuery->Reset();
        if (!found)
            return true;
        // With the limit at 16, sixteen aliases in a row still resolve; a seventeenth hit, at step
        // 16, gives up.
        if (step >= kMaxAliasSteps)
            return false;
    }
}

// Turns a cell number into pixels, counting cells row by row from the atlas offset. With a null
// `out` it only checks that the row can be placed.
bool IconManager::Place(const Row& row, int64_t size, IconPlacement* out)
{
    // Rows come from mod data: a row that cannot be placed, or whose cell leaves the 32-bit
    // range, is not found.
    if (row.perRow < 1 || !FitsInt32(row.index) || !FitsInt32(row.perRow) || !FitsInt32(row.offsetH) ||
        !FitsInt32(row.offsetV) || !FitsInt32(size))
        return false;
    // Index 10 with 8 icons per row, size 64 and no offset is column 2, row 1, so x = 128 and y =
    // 64. The inputs were checked to fit 32 bits, so the 64-bit products cannot overflow, and
    // perRow >= 1 rules out a division by zero.
    const int64_t x = row.offsetH + size * (row.index % row.perRow);
    const int64_t y = row.offsetV + size * (row.index / row.perRow);
    if (!FitsInt32(x) || !FitsInt32(y))
        return false;
    if (out)
    {
        out->x = int32_t(x);
        out->y = int32_t(y);
        out->size = int32_t(size);
        size_t written = 0;
        const char* file = row.fileName ? row.fileName : "";
        // A file name that does not convert fully becomes empty, but the icon still counts as
        // found.
        if (Platform::ConvertString(out->fileName, 260, file, std::strlen(file), &written) != Platform::kConvertOk)
            out->fileName[0] = 0;
    }
    return true;
}

bool IconManager::FindIconAtlas(const char* name, int32_t size, IconPlacement* out)
{
    if (!m_bInitialized || !m_pConnection || !name)
        return false;
    std::vector<char> resolved;
    if (!ResolveAlias(name, resolved))
        return false;
    Database::DatabaseQuery* query = size != 0 ? m_pByNameAndSizeQuery : m_pByNameQuery;
    query->BindText(1, resolved.data());
    if (size != 0)
        query->BindInt(2, size);
    bool found = false;
    if (query->Step())
    {
        // The by-size statement has no size column: its columns start one earlier.
        const int32_t first = size != 0 ? 0 : 1;
        const int64_t cell = size != 0 ? int64_t(size) : query->GetColumnInt64(0);
        const Row row{query->GetColumnInt64(first), query->GetColumnInt64(first + 2), query->GetColumnInt64(first + 3),
                      query->GetColumnInt64(first + 4), query->GetColumnText(first + 1)};
        // Filled locally first, so the caller's `out` stays untouched when the row cannot be
        // placed.
        IconPlacement placement;
        found = Place(row, cell, &placement);
        if (found && out)
            *out = placement;
    }
    query->Reset();
    return found;
}

// Walks the sizes from largest to smallest and keeps the best so far. Wanted 50 with atlases of
// 256, 64 and 32: 256 is taken, 64 replaces it, 32 is refused, so 64 wins. With only 32 and 16,
// the first row, 32, stays.
bool IconManager::FindIconAtlasNearestSize(const char* name, int32_t size, IconPlacement* out, bool)
{
    if (!m_bInitialized || !m_pConnection || !name)
        return false;
    std::vector<char> resolved;
    if (!ResolveAlias(name, resolved))
        return false;
    Database::DatabaseQuery* query = m_pBySizeDescQuery;
    query->BindText(1, resolved.data());
    int64_t best = 0;
    bool found = false;
    IconPlacement placement;
    while (query->Step())
    {
        const int64_t d = query->GetColumnInt64(0);
        const Row row{query->GetColumnInt64(1), query->GetColumnInt64(3), query->GetColumnInt64(4),
                      query->GetColumnInt64(5), query->GetColumnText(2)};
        // A row that cannot be placed is passed over as if it were not there.
        if (!Place(row, d, nullptr))
            continue;
        // A larger size replaces the one before it because the order makes it closer to the wanted
        // size. A smaller one is taken only when nothing was taken before it.
        const bool take = best == 0 || d == size || (d < size && d > best) || (d > size && d != best);
        // Without `out` the caller only asks whether the icon exists, so the first row that can be
        // placed is enough.
        if (!found && !out)
        {
            found = true;
            break;
        }
        if (take)
        {
            Place(row, d, &placement);
            best = d;
            found = true;
        }
        if (best == size)
            break;
    }
    query->Reset();
    if (found && out)
        *out = placement;
    return found;
}

// Only lists the file; its icons can be found after the next RebuildDatabase.
bool IconManager::AddDatabaseFile(const char16_t* path, int32_t priority)
{
    if (!m_bInitialized || !path)
        return false;
    const size_t length = Length16(path);
    // The entry holds 260 units with the terminator, so 259 is the longest path that fits.
    if (length >= 260)
    {
        // Cutting it would name another file.
        const std::string utf8 = Platform::Utf16ToUtf8(std::u16string_view(path, 64));
        LogUI("IconManager: icon file path too long (%zu characters), not added: %s...", length, utf8.c_str());
        return false;
    }
    for (const IconDatabaseFile& file : m_Files)
        if (SamePath(file.path, path))
            return false;
    IconDatabaseFile entry{};
    std::memcpy(entry.path, path, (length + 1) * sizeof(char16_t));
    entry.priority = priority;
    m_Files.push_back(entry);
    return true;
}

// Both path and priority must match. As with the other removals, rows already loaded stay until
// the database is cleared or rebuilt.
bool IconManager::RemoveDatabaseFile(const char16_t* path, int32_t priority)
{
    if (!m_bInitialized || !path)
        return false;
    const size_t before = m_Files.size();
    std::erase_if(m_Files,
                  [&](const IconDatabaseFile& file) { return file.priority == priority && SamePath(file.path, path); });
    return m_Files.size() != before;
}

// AddDatabaseFile refuses a path that is already listed, so this removes at most one entry.
bool IconManager::RemoveDatabaseFiles(const char16_t* path)
{
    if (!m_bInitialized || !path)
        return false;
    const size_t before = m_Files.size();
    std::erase_if(m_Files, [&](const IconDatabaseFile& file) { return SamePath(file.path, path); });
    return m_Files.size() != before;
}

bool IconManager::RemoveDatabaseFilesWithPriority(int32_t priority)
{
    if (!m_bInitialized)
        return false;
    const size_t before = m_Files.size();
    std::erase_if(m_Files, [&](const IconDatabaseFile& file) { return file.priority == priority; });
    return m_Files.size() != before;
}

// Empties the list only; ClearDatabase is the one that deletes rows.
bool IconManager::ClearDatabaseFiles()
{
    if (!m_bInitialized)
        return false;
    m_Files.clear();
    return true;
}

// Must run outside a transaction, where SQLite would ignore the change to foreign_keys. SQLite
// also drops defer_foreign_keys at each commit or rollback, so setting it once at start-up would
// not last.
bool IconManager::RunPragmas()
{
    const bool keys = m_pConnection->Execute("PRAGMA foreign_keys = ON;");
    const bool deferred = m_pConnection->Execute("PRAGMA defer_foreign_keys = ON;");
    return keys && deferred;
}

bool IconManager::ClearDatabase()
{
    if (!m_bInitialized || !m_pConnection)
        return false;
    RunPragmas();
    m_pConnection->BeginTransaction();
    m_pConnection->Execute("DELETE FROM Icons;");
    m_pConnection->Execute("DELETE FROM IconAtlases;");
    if (m_pConnection->CommitTransaction())
        return true;
    // A commit that SQLite refuses over unmet foreign keys leaves the transaction open; it has to
    // be rolled back before another can begin.
    m_pConnection->RollbackTransaction();
    return false;
}

bool IconManager::RebuildDatabase()
{
    if (!m_bInitialized || !m_pConnection)
        return false;
    // This commits in its own transaction, so a rollback of the load below does not bring the old
    // rows back.
    ClearDatabase();
    // Lower priorities first, so later files override them.
    std::stable_sort(m_Files.begin(), m_Files.end(),
                     [](const IconDatabaseFile& a, const IconDatabaseFile& b) { return a.priority < b.priority; });
    RunPragmas();
    m_pConnection->BeginTransaction();
    KilnUI_UIManager* ui = KilnUI_UIManager::GetGlobal();
    for (const IconDatabaseFile& file : m_Files)
    {
        char16_t redirected[260];
        if (ui)
        {
            if (!ui->RedirectFilePath(file.path, redirected, 260))
                continue;
        }
        else
            std::memcpy(redirected, file.path, sizeof(redirected));
        Platform::TextFile text;
        // A file that cannot be redirected or read is skipped, and the others still load.
        if (!text.ReadAll(redirected))
            continue;
        char sourceName[1300];
        size_t written = 0;
        // The source name is the listed path, not the redirected one. UTF-8 needs at most three
        // bytes per UTF-16 unit, so 259 units take at most 777 bytes and fit.
        if (Platform::ConvertString(sourceName, sizeof(sourceName), file.path, Length16(file.path), &written) ==
            Platform::kConvertInvalid)
            sourceName[0] = 0;
        Database::XMLSerializer serializer(m_pConnection, true);
        serializer.LoadText(sourceName, text.Text(), -1);
    }
    if (m_pConnection->CommitTransaction())
        return true;
    m_pConnection->RollbackTransaction();
    return false;
}
} // namespace KilnUI
