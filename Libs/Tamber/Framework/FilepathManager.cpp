#include "Tamber/Framework/FilepathManager.h"

#include <filesystem>

#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/Keys.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/MapImpl.h"

namespace tamber {

template class map<FilepathManager::Type, string>;

FilepathManager::FilepathManager()
{
    init();
}

FilepathManager::~FilepathManager() = default;

bool FilepathManager::init()
{
    ScopedLock hold(m_lock);
    if (initialised != 0)
        return true;
    for (Type type : {TYPE_TEMP, TYPE_LOG, TYPE_PERM, TYPE_CERTS, TYPE_ALL})
        paths.insertOrAssign(type, string());
    initialised = 1;
    return true;
}

const string& FilepathManager::GetPath(Type type)
{
    if (type == TYPE_ALL)
        Asserter::fail("type != TYPE_ALL", __LINE__, "FilepathManager.cpp", "%s", "");
    const Type key = typeToTemp != 0 ? TYPE_TEMP : type;
    // The command thread, the timer and the application read the paths at once, and every
    // lookup rearranges the (splay) tree.
    ScopedLock hold(m_lock);
    if (auto* fixed = overridePaths.find(key, true))
        return fixed->value;
    // operator[] answers a shared empty text when no node can be had.
    return paths[key];
}

bool FilepathManager::setOne(Type type, const string& path)
{
    ScopedLock hold(m_lock);
    if (overridePaths.find(type, false) != nullptr)
        return false;
    auto* node = paths.insertOrAssign(type, path);
    return node != nullptr && node->value.size() == path.size();
}

bool FilepathManager::SetPath(Type type, const string& path)
{
    if (type != TYPE_ALL)
        return setOne(type, path);
    bool all = true;
    for (Type one : {TYPE_TEMP, TYPE_LOG, TYPE_PERM, TYPE_CERTS})
        all = setOne(one, path) && all; // a refused type does not stop the others
    return all;
}

void FilepathManager::setOverride(Type type, const string& path)
{
    ScopedLock hold(m_lock);
    overridePaths.insertOrAssign(type, path);
}

namespace {

// Absolute and without "." or ".." steps or a trailing separator; empty when it cannot be made.
std::filesystem::path normalised(const char* text)
{
    std::error_code failed;
    std::filesystem::path made = std::filesystem::absolute(std::filesystem::path(text), failed);
    if (failed)
        return {};
    made = made.lexically_normal();
    if (!made.has_filename() && made.has_parent_path() && made != made.root_path())
        made = made.parent_path();
    return made;
}

bool contains(const std::filesystem::path& folder, const std::filesystem::path& path)
{
    auto inner = path.begin();
    for (auto outer = folder.begin(); outer != folder.end(); ++outer, ++inner)
        if (inner == path.end() || *inner != *outer)
            return false;
    return true;
}

} // namespace

bool FilepathManager::isInsideSetFolder(const string& path)
{
    if (path.empty())
        return false;
    const std::filesystem::path wanted = normalised(path.c_str());
    if (wanted.empty())
        return false;
    ScopedLock hold(m_lock);
    for (Type type : {TYPE_TEMP, TYPE_LOG, TYPE_PERM, TYPE_CERTS}) {
        auto* set = paths.find(type, false);
        if (set == nullptr || set->value.empty())
            continue;
        const std::filesystem::path folder = normalised(set->value.c_str());
        if (!folder.empty() && contains(folder, wanted))
            return true;
    }
    return false;
}

bool FilepathManager::applyConfig(Container& config, bool confine)
{
    struct Row {
        const staticstring& key;
        Type types[3];
        int count;
    };
    const Row rows[] = {
        {keys::k_overridePathAll, {TYPE_TEMP, TYPE_LOG, TYPE_PERM}, 3},
        {keys::k_overridePathTemp, {TYPE_TEMP}, 1},
        {keys::k_overridePathLog, {TYPE_LOG}, 1},
        {keys::k_overridePathPerm, {TYPE_PERM}, 1},
    };
    bool logFolderMoved = false;
    for (const Row& row : rows) {
        ContainerNode* node = *config.find(row.key, Container::T_String);
        if (node == nullptr)
            continue;
        const string path = node->AsString();
        // A server must not choose where the SDK writes outside the application's folders.
        if (confine && !isInsideSetFolder(path)) {
            Logger::log(2, "Ignoring %s outside the application's folders: %s", row.key.c_str(), path.c_str());
            continue;
        }
        for (int i = 0; i < row.count; ++i) {
            setOverride(row.types[i], path);
            logFolderMoved = logFolderMoved || row.types[i] == TYPE_LOG || row.types[i] == TYPE_PERM;
        }
    }
    if (ContainerNode* node = *config.find(keys::k_overrideTypeToTemp, Container::T_Bool))
        setTypeToTemp(node->AsBool());
    return logFolderMoved;
}

void FilepathManager::reset()
{
    ScopedLock hold(m_lock);
    // Paths set before a start (the maps hold them even while uninitialised) go as well: the
    // pool pages under their nodes are released next.
    paths.Clear();
    overridePaths.Clear();
    initialised = 0;
    typeToTemp = 0;
}

} // namespace tamber
