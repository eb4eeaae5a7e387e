/*
 * Turns the names written in art files into paths of existing files. Make and Add append folder
 * pairs to one list, and both look-ups go through Find, which vets the name and then tries the
 * roots from last to first, so a root added later overrides the earlier ones. ArtFile keeps such a
 * list together with the dependency records and the context that holds their memory.
 */
#include "Graphics/ArtDefs/ArtRoots.h"

#include "BLP/AssetObjects/Dependencies.h"
#include "FileSystem/CaseInsensitivePath.h"
#include "FileSystem/Path.h"
#include "Platform/FileOps.h"
#include "Platform/Log.h"
#include "Platform/Utf.h"
#include "XMLSerialization/ReadContext.h"

#include <string>

namespace
{
constexpr const char16_t* kArtLog = u"ArtDef.log";

bool JoinFolder(const char16_t* directory, const char16_t* relative, FileSystem::PathBuffer& out)
{
    // Joined in a local buffer, so out keeps its old value when either part does not fit.
    FileSystem::PathBuffer joined;
    if (!joined.Assign(directory) || !joined.Append(relative))
        return false;
    out = joined;
    return true;
}

void LogRefusedFolder(const char16_t* folder)
{
    Platform::LogPrintf(kArtLog, " Art folder '%s' is longer than %u characters; its art file is skipped.\r\n",
                        Platform::Utf16ToUtf8(folder ? folder : u"").c_str(), FileSystem::PathBuffer::kMaxLength);
}
} // namespace

// Checks the name segment by segment. In "a/../b" the second segment is exactly two dots, so the
// name is refused; "a/..b" passes, because its second segment has three characters.
bool IsContainedArtName(const char16_t* name)
{
    if (name == nullptr || *name == 0 || FileSystem::Path::IsSeparator(name[0]) ||
        FileSystem::Path::GetRootLength(name) >= 0)
        return false;
    const char16_t* segment = name;
    for (const char16_t* p = name;; ++p)
    {
        // The terminating NUL closes the last segment like a separator does, so a trailing ".." is
        // caught too.
        if (*p == 0 || FileSystem::Path::IsSeparator(*p))
        {
            if (p - segment == 2 && segment[0] == u'.' && segment[1] == u'.')
                return false;
            if (*p == 0)
                return true;
            segment = p + 1;
        }
    }
}

bool ArtRootList::Make(const char16_t* depFilePath)
{
    // The folder of the file, separator included; a folder that does not fit is refused,
    // never cut (a cut path names another folder).
    const std::u16string_view path(depFilePath != nullptr ? depFilePath : u"");
    // Both separators count: "art/X.dep" gives "art/", while a bare "X.dep" gives "./".
    const size_t separator = path.find_last_of(u"/\\");
    const std::u16string directory =
        separator == std::u16string_view::npos ? std::u16string(u"./") : std::u16string(path.substr(0, separator + 1));
    FileSystem::PathBuffer packages;
    FileSystem::PathBuffer artDefs;
    if (path.empty() || !JoinFolder(directory.c_str(), u"Platforms/Windows/BLPs", packages) ||
        !JoinFolder(directory.c_str(), u"ArtDefs", artDefs))
    {
        LogRefusedFolder(directory.c_str());
        return false;
    }
    // Reached only when both folders fit, so the list never holds half a root.
    m_Roots.push_back({packages, artDefs});
    return true;
}

bool ArtRootList::Add(const char16_t* packageFolder, const char16_t* artDefFolder)
{
    ArtRoot root;
    if (!root.packageFolder.Assign(packageFolder))
    {
        LogRefusedFolder(packageFolder);
        return false;
    }
    if (!root.artDefFolder.Assign(artDefFolder))
    {
        LogRefusedFolder(artDefFolder);
        return false;
    }
    m_Roots.push_back(root);
    return true;
}

void ArtRootList::CollectPackageFolders(std::vector<FileSystem::PathBuffer>& out) const
{
    for (const ArtRoot& root : m_Roots)
        out.push_back(root.packageFolder);
}

bool ArtRootList::FindArtDefFile(const char* name, FileSystem::PathBuffer& out) const
{
    return Find(name, false, out);
}

bool ArtRootList::FindPackageFile(const char* name, FileSystem::PathBuffer& out) const
{
    return Find(name, true, out);
}

bool ArtRootList::Find(const char* name, bool packages, FileSystem::PathBuffer& out) const
{
    if (name == nullptr || m_Roots.empty())
        return false;
    bool converted = false;
    std::u16string wide = Platform::Utf8ToUtf16(name, &converted);
    if (!converted || wide.size() > FileSystem::PathBuffer::kMaxLength)
        return false;
    // Separators are unified before the name is checked and joined, so names written with
    // backslashes also resolve where only '/' separates folders.
    for (char16_t& c : wide)
    {
        if (c == u'\\')
            c = u'/';
    }
    if (!IsContainedArtName(wide.c_str()))
        return false;
    // The root's rank outweighs the spelling: a match in another case in a later root wins over an
    // exact match in an earlier one.
    for (auto root = m_Roots.rbegin(); root != m_Roots.rend(); ++root)
    {
        const FileSystem::PathBuffer& folder = packages ? root->packageFolder : root->artDefFolder;
        FileSystem::PathBuffer joined;
        // Only this root is passed over; the same name may still fit behind a shorter folder.
        if (!JoinFolder(folder.c_str(), wide.c_str(), joined))
            continue;
        if (Platform::FileExists(joined.c_str()))
        {
            out = joined;
            return true;
        }
        // Content written on case-blind systems names files in other cases.
        if (FileSystem::FindPathIgnoringCase(folder.c_str(), wide.c_str(), joined))
        {
            out = joined;
            return true;
        }
    }
    return false;
}

// The special members are defined here, where the types behind the two unique_ptr members are
// complete, as their deleters require.
ArtFile::ArtFile() = default;
ArtFile::~ArtFile()
{
    // The records' memory lies in the context: they go first.
    m_pDependencies.reset();
    m_pContext.reset();
}
ArtFile::ArtFile(ArtFile&&) noexcept = default;
ArtFile& ArtFile::operator=(ArtFile&& other) noexcept
{
    // Without this test, a self-move would destroy the records it is meant to keep.
    if (this != &other)
    {
        // The old records go before the context is replaced. A defaulted assignment would follow
        // declaration order and free the old context while they still lie in it.
        m_pDependencies.reset();
        m_pContext = std::move(other.m_pContext);
        m_pDependencies = std::move(other.m_pDependencies);
        m_Roots = std::move(other.m_Roots);
        m_Path = other.m_Path;
    }
    return *this;
}
