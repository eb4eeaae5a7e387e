/*
 * Answers which files a mod lists and turns a listed relative path into a full one. The queries
 * run as stored procedures found through the framework, and each is reset after use so that the
 * next call can bind it again. GetModFilePath is the centre: it cleans the relative path, checks
 * it against the mod's list, joins it to the folder of the mod's metadata file and checks the
 * result both as text and with links resolved. ResolveModFileReference ends in the same method, so
 * references meet the same checks.
 */
#include "Modding/FileService.h"

#include "Database/Database.h"
#include "FileSystem/CaseInsensitivePath.h"
#include "Modding/ModFileReference.h"
#include "Modding/ProcedureCalls.h"
#include "Platform/FileOps.h"

#include <cstdlib>
#include <memory>

namespace Modding
{
namespace
{
bool IsAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The relative path without "." segments; false for a path that could leave the folder it is
// joined to (empty, NUL, rooted, drive or server prefix, a ".." segment).
bool CleanRelativePath(const std::u16string& text, std::u16string& clean)
{
    if (text.empty() || text.find(u'\0') != std::u16string::npos)
        return false;
    if (text[0] == u'/' || text[0] == u'\\')
        return false;
    if (text.size() >= 2 && IsAsciiLetter(text[0]) && text[1] == u':')
        return false;
    clean.clear();
    size_t start = 0;
    // The last segment ends at text.size(), which moves start one past it and stops the loop.
    // "a/./b//c" splits into "a", ".", "b", "" and "c", and leaves "a/b/c" in clean.
    while (start <= text.size())
    {
        size_t end = text.find_first_of(u"/\\", start);
        if (end == std::u16string::npos)
            end = text.size();
        const std::u16string segment = text.substr(start, end - start);
        start = end + 1;
        if (segment.empty() || segment == u".")
            continue;
        if (segment == u"..")
            return false;
        if (!clean.empty())
            clean += u'/';
        clean += segment;
    }
    // Text such as "." or "./" has no segment left: it names the folder itself, not a file in it.
    return !clean.empty();
}

// Lexically inside: the folder's text followed by '/'.
bool LiesUnder(const std::string& folder, const std::string& path)
{
    if (folder.empty())
        return false;
    // Without the closing '/', folder "/mods/1" would also match "/mods/12/x".
    const std::string prefix = folder.back() == '/' ? folder : folder + "/";
    // The size test keeps out the folder itself, written with its closing '/'.
    return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0;
}

// A row from the query means the mod lists the path. The reset also runs when a bind fails, so the
// statement is left ready for the next caller.
bool IsListed(Database::DatabaseQuery* exists, uint32_t modRowId, const FilePath& path)
{
    const bool listed = BindRowId(exists, 1, modRowId) && exists->BindText(2, path.GetUtf8()) && exists->Step();
    exists->Reset();
    return listed;
}

bool RealPath(const std::string& path, std::string& real)
{
    // With a null buffer realpath allocates the result by malloc, hence std::free as the deleter.
    // It gives null when part of the path does not exist.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved)
        return false;
    real = resolved.get();
    return true;
}
} // namespace

bool FileService::Initialize(IFramework* framework)
{
    m_framework = framework;
    return true;
}

bool FileService::Shutdown()
{
    m_framework = nullptr;
    return true;
}

bool FileService::ListPaths(uint32_t procedure, uint32_t rowId, FilePathList& paths)
{
    Database::DatabaseQuery* query = FindProcedure(m_framework, static_cast<ModdingProcedure>(procedure));
    if (!query)
        return false;
    // Rows with a null path are skipped. The paths are added to what the list already holds.
    if (BindRowId(query, 1, rowId))
        while (query->Step())
            if (const char* text = query->GetColumnText(0))
                paths.emplace_back(text);
    query->Reset();
    return true;
}

bool FileService::ListPathsBySettingRowId(uint32_t settingRowId, FilePathList& paths)
{
    return ListPaths(kListPathsBySettingRowId, settingRowId, paths);
}

bool FileService::ListPathsByComponentRowId(uint32_t componentRowId, FilePathList& paths)
{
    return ListPaths(kListPathsByComponentRowId, componentRowId, paths);
}

bool FileService::ListPathsByModRowId(uint32_t modRowId, FilePathList& paths)
{
    return ListPaths(kListPathsByModRowId, modRowId, paths);
}

// Returns false in every case, so a caller can log and fail in one return statement.
bool FileService::Refuse(const FilePath& path)
{
    if (m_framework)
        m_framework->LogError(
            (std::string("Refused a mod file path that leaves its mod folder: ") + path.GetUtf8()).c_str());
    return false;
}

bool FileService::GetModFilePath(uint32_t modRowId, const FilePath& relative, FilePath& fullPath)
{
    Database::DatabaseQuery* exists = FindProcedure(m_framework, kPathExistsByModRowId);
    Database::DatabaseQuery* root = FindProcedure(m_framework, kGetPathByModRowId);
    if (!exists || !root)
        return false;

    // The path comes from mod metadata: it must not name anything outside the mod's folder.
    // One the mod lists was warned about when the mod was loaded; it resolves to nothing,
    // like a missing file.
    std::u16string clean;
    // relative is looked up here as it was given, since there is no clean form of it. A listed
    // path fails without a log line, an unlisted one is logged by Refuse.
    if (!CleanRelativePath(relative.GetWide(), clean))
        return IsListed(exists, modRowId, relative) ? false : Refuse(relative);
    const FilePath cleanPath(clean);

    // From here on the cleaned spelling is used, for the list as well as for the disk.
    const bool listed = IsListed(exists, modRowId, cleanPath);
    if (!listed)
    {
        m_framework->LogError("Attempted to evaluate a path for a mod that doesn't actually contain that path.");
        return false;
    }
    std::string modInfo;
    const bool found = BindRowId(root, 1, modRowId) && root->Step() && ReadText(root, 0, modInfo);
    // Reset comes after ReadText has put the path into modInfo, as the column's text does not
    // outlive the reset.
    root->Reset();
    if (!found)
    {
        m_framework->LogError("Could not determine root path of mod.");
        return false;
    }

    // A metadata file "/mods/a/a.modinfo" gives the folder "/mods/a"; "Text/x.xml" is then joined
    // to "/mods/a/Text/x.xml".
    const FilePath folder = FilePath(modInfo).GetDirectory();
    if (folder.IsEmpty())
        return Refuse(relative);
    std::string joined = std::string(folder.GetUtf8()) + "/" + cleanPath.GetUtf8();
    // The search without regard to case runs when the exact spelling is not on disk. If it finds
    // nothing, joined keeps the listed spelling.
    if (!Platform::FileExists(joined.c_str()))
    {
        FileSystem::PathBuffer resolved;
        if (FileSystem::FindPathIgnoringCase(folder.GetWide(), cleanPath.GetWide(), resolved))
            joined = FilePath(resolved.c_str()).GetUtf8();
    }
    // Checked after the search because that may have replaced joined.
    if (!LiesUnder(folder.GetUtf8(), joined))
        return Refuse(relative);
    // A link inside the mod may point anywhere: what it reaches must be in the mod too.
    std::string real, realFolder;
    // Both sides are resolved, because the mod folder may itself be reached through a link;
    // comparing a resolved file with an unresolved folder would then refuse good files. A path
    // that cannot be resolved skips this check, so a true result does not prove that the file
    // exists.
    if (RealPath(joined, real) && (!RealPath(folder.GetUtf8(), realFolder) || !LiesUnder(realFolder, real)))
        return Refuse(relative);

    fullPath = FilePath(joined);
    return true;
}

bool FileService::GetModInfoPath(uint32_t modRowId, FilePath& path)
{
    Database::DatabaseQuery* query = FindProcedure(m_framework, kGetPathByModRowId);
    if (!query)
        return false;
    std::string text;
    const bool found = BindRowId(query, 1, modRowId) && query->Step() && ReadText(query, 0, text);
    query->Reset();
    if (!found)
    {
        m_framework->LogError("Could not determine root path of mod.");
        return false;
    }
    // The recorded text is used as it is, apart from FilePath's normalising, and the disk is not
    // consulted.
    path = FilePath(text);
    return true;
}

bool FileService::ResolveModFileReference(const char* text, FilePath& fullPath)
{
    const ModFileReference reference = ModFileReference::Parse(text);
    if (reference.IsEmpty() || !m_framework)
        return false;
    uint32_t modRowId = 0;
    if (!m_framework->GetFirstModRowIdByModId(reference.GetModId().c_str(), modRowId))
        return false;
    // fullPath is written on success alone; each failing exit of GetModFilePath leaves it as it
    // was.
    return GetModFilePath(modRowId, reference.GetPath(), fullPath);
}
} // namespace Modding
