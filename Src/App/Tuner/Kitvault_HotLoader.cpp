/*
 * Parses a request into a batch and dispatches it synchronously. Groups are split at '#', each
 * group picks one handler by prefix, and its ';' parts go to that handler, which adds items or
 * dependency paths. Only a dependency can refuse a request, and then nothing is dispatched. The
 * asset roots must be set before a request with dependencies, since an empty root list refuses
 * every one of them.
 */
#include "App/Tuner/Kitvault_HotLoader.h"

#include <climits>
#include <cstdlib>
#include <string_view>
#include <sys/stat.h>

#include "Events/Events_Base.h"
#include "Events/Systems/LocalMachinePayloads.h"
#include "FileSystem/Catalog/CatalogManager.h"
#include "Platform/Log.h"
#include "Platform/TextHash.h"
#include "Platform/Utf.h"

namespace
{
constexpr const char16_t* kLog = u"KitvaultTuner.log";

// Splits like reading lines: two separators in a row give an empty piece, one at the very
// end gives none, and an empty text gives nothing.
std::vector<std::string_view> SplitLines(std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    size_t start = 0;
    // "a;;b;" gives "a", "" and "b". The pieces are views into the text, so the text must outlive
    // them.
    while (start < text.size())
    {
        size_t end = text.find(separator, start);
        if (end == std::string_view::npos)
            end = text.size();
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// The resolved path, empty when it does not exist.
std::string Resolve(const char* path)
{
    char resolved[PATH_MAX];
    // Links and ".." are gone from the result, which is what lets IsInside compare plain prefixes.
    return ::realpath(path, resolved) ? std::string(resolved) : std::string();
}

bool IsInside(const std::string& path, const std::string& root)
{
    // The general test below looks for a '/' right after the root; for root "/" and path "/data"
    // that character is 'd', so this root needs its own test.
    if (root == "/")
        return path.size() > 1 && path[0] == '/';
    // The slash test keeps "/assets2/x" out of root "/assets". The root itself does not count as
    // inside.
    return path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}
} // namespace

// The header makes this struct a friend, so these wrappers can reach the loader's private Add
// methods and give them one common signature.
struct KitvaultHandlers
{
    // Returns false to refuse the whole request.
    using Handler = bool (*)(KitvaultHotLoader&, const std::string&, HotLoadBatch&);
    struct Entry
    {
        std::string_view prefix;
        Handler handler;
    };
    static bool Dependency(KitvaultHotLoader& loader, const std::string& text, HotLoadBatch& batch)
    {
        return loader.AddDependency(text, batch);
    }
    static bool Package(KitvaultHotLoader& loader, const std::string& text, HotLoadBatch& batch)
    {
        loader.AddBLP(text, batch);
        return true;
    }
    static bool ArtDef(KitvaultHotLoader& loader, const std::string& text, HotLoadBatch& batch)
    {
        loader.AddArtDef(text, batch);
        return true;
    }
    // A group goes wholly to the first of these that occurs in it.
    static constexpr Entry kHandlers[] = {
        {"DEPENDENCY:", Dependency},
        {"BLP:", Package},
        {"ARTDEF:", ArtDef},
    };
};

void KitvaultHotLoader::SetAssetRoots(const std::vector<std::string>& roots)
{
    m_AssetRoots.clear();
    for (const std::string& root : roots)
    {
        const std::string resolved = Resolve(root.c_str());
        if (!resolved.empty())
            m_AssetRoots.push_back(resolved);
    }
}

void KitvaultHotLoader::SetAssetRootsFromCatalogs()
{
    std::vector<std::string> roots;
    for (const std::u16string& root : FileSystem::CatalogManager::GetMountedRoots())
        roots.push_back(Platform::Utf16ToUtf8(root));
    SetAssetRoots(roots);
}

// "ARTDEF:a;b#BLP:p" adds art definitions a and b, then package p. Null text counts as empty and
// succeeds with an empty batch.
bool KitvaultHotLoader::ParseRequest(const char* text, HotLoadBatch& batch)
{
    for (const std::string_view group : SplitLines(text ? text : "", '#'))
    {
        const KitvaultHandlers::Entry* handler = nullptr;
        for (const KitvaultHandlers::Entry& entry : KitvaultHandlers::kHandlers)
            if (group.find(entry.prefix) != std::string_view::npos)
            {
                handler = &entry;
                break;
            }
        // A group without a known prefix, or an empty one from "##", is skipped and does not
        // refuse the request.
        if (!handler)
            continue;
        for (const std::string_view part : SplitLines(group, ';'))
        {
            // The prefix is expected at the start; a part without it is handed on whole.
            const bool prefixed = part.find(handler->prefix) != std::string_view::npos;
            const std::string_view rest = prefixed ? part.substr(handler->prefix.size()) : part;
            // Items added before the refusal stay in the batch, so a caller must drop the batch
            // when this returns false.
            if (!handler->handler(*this, std::string(rest), batch))
                return false;
        }
    }
    // Workspaces are recorded only for a request that is carried out.
    for (const std::u16string& path : batch.dependencyPaths)
    {
        const size_t slash = path.find_last_of(u'/');
        // A file directly under "/" has its only slash at position 0 and records no workspace.
        if (slash == std::u16string::npos || slash == 0)
            continue;
        const std::u16string folder = path.substr(0, slash);
        // The set outlives the request, so a folder is logged only the first time it is seen.
        if (m_Workspaces.insert(folder).second)
            Platform::LogLinePrintf(kLog, " Storing temporary workspace: %s\r\n",
                                    Platform::Utf16ToUtf8(folder).c_str());
    }
    return true;
}

bool KitvaultHotLoader::ProcessRequest(const char* text)
{
    HotLoadBatch batch;
    if (!ParseRequest(text, batch))
        return false;
    // Not queued: every listener runs now, so the reload is done when this returns.
    Events::EventDescriptor& descriptor = Events::DescriptorOf<LocalMachineEvent::BatchedHotLoad>();
    // With no dispatch function set nothing is raised, yet the request still counts as done.
    if (descriptor.m_pfnDispatch)
        descriptor.m_pfnDispatch(&batch, &descriptor);
    return true;
}

void KitvaultHotLoader::AddArtDef(const std::string& name, HotLoadBatch& batch)
{
    // The name is not looked up and duplicates are kept, so an unknown name is queued like any
    // other.
    batch.items.push_back({0, Platform::HashStringNoCase(name.c_str())});
    Platform::LogLinePrintf(kLog, " Adding ArtDef '%s' to the hot load queue.\r\n", name.c_str());
}

void KitvaultHotLoader::AddBLP(const std::string& name, HotLoadBatch& batch)
{
    batch.items.push_back({1, Platform::HashStringNoCase(name.c_str())});
    Platform::LogLinePrintf(kLog, " Adding BLP '%s' to the hot load queue.\r\n", name.c_str());
}

bool KitvaultHotLoader::AddDependency(const std::string& path, HotLoadBatch& batch)
{
    // A peer names the file: only an existing file inside an asset root, links resolved.
    const std::string resolved = Resolve(path.c_str());
    struct stat status
    {
    };
    bool inside = false;
    // The path must resolve before it is examined, and a directory or device is turned down even
    // inside a root.
    if (!resolved.empty() && ::stat(resolved.c_str(), &status) == 0 && S_ISREG(status.st_mode))
        for (const std::string& root : m_AssetRoots)
            inside = inside || IsInside(resolved, root);
    if (!inside)
    {
        Platform::LogLinePrintf(kLog, " HotLoad refused: dependency '%s' is not a file inside the asset roots.\r\n",
                                path.c_str());
        return false;
    }
    // The resolved path is stored, not the one sent, so listeners get the same path that was
    // compared with the roots.
    batch.dependencyPaths.push_back(Platform::Utf8ToUtf16(resolved.c_str()));
    return true;
}

void KitvaultHotLoader::LeaveWorkspaces()
{
    for (const std::u16string& folder : m_Workspaces)
        Platform::LogLinePrintf(kLog, " Leaving temporary workspace directory: '%s'.\r\n",
                                Platform::Utf16ToUtf8(folder).c_str());
}
