// Log folder at start: the files of the last run move to "Previous" (replacing the run
// before it) instead of being deleted, so a crash or a bad run can still be looked at.
#include "AppHost/MachineFacts.h"

#include "Platform/Utf.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace AppHost
{
namespace fs = std::filesystem;

std::string GetProductFolder(const MachineInfo& machine)
{
    const std::string documents = Platform::Utf16ToUtf8(machine.documentsFolder);
    if (documents.empty())
        return std::string();
    return documents + "/" + kProductFolderBelowDocuments;
}

bool IsInsideFolder(const std::string& path, const std::string& folder)
{
    if (path.empty() || folder.empty())
        return false;
    const fs::path inner = fs::path(path).lexically_normal();
    const fs::path outer = fs::path(folder).lexically_normal();
    // Both must be absolute or both relative; mixing them says nothing about nesting.
    if (inner.is_absolute() != outer.is_absolute())
        return false;
    auto i = inner.begin();
    size_t extra = 0;
    for (auto o = outer.begin(); o != outer.end(); ++o)
    {
        if (o->empty()) // a closing separator
            continue;
        if (i == inner.end() || *i != *o)
            return false;
        ++i;
    }
    for (; i != inner.end(); ++i)
    {
        if (i->empty())
            continue;
        if (*i == "..")
            return false;
        ++extra;
    }
    return extra > 0;
}

bool KeepPreviousRunLogs(const std::string& logFolder, const std::string& productFolder)
{
    if (!IsInsideFolder(logFolder, productFolder))
        return false;
    std::error_code error;
    const fs::path logs(logFolder);
    if (!fs::is_directory(fs::symlink_status(logs, error)))
        return false; // a link would lead the moves and deletes elsewhere
    const fs::path previous = logs / "Previous";

    // "Previous" must be a plain folder of its own: anything else in its place is removed.
    const fs::file_status status = fs::symlink_status(previous, error);
    if (fs::exists(status) && !fs::is_directory(status))
        fs::remove(previous, error);
    fs::create_directory(previous, error);
    if (!fs::is_directory(fs::symlink_status(previous, error)))
    {
        std::fprintf(stderr, "aurevant6: could not make %s; earlier logs left in place\n", previous.c_str());
        return false;
    }
    for (fs::directory_iterator it(previous, error), end; !error && it != end; it.increment(error))
    {
        std::error_code ignored;
        fs::remove_all(it->path(), ignored); // does not follow links
    }

    error.clear();
    for (fs::directory_iterator it(logs, error), end; !error && it != end; it.increment(error))
    {
        std::error_code entryError;
        const fs::file_status entry = it->symlink_status(entryError);
        if (entryError || fs::is_directory(entry))
            continue;
        fs::rename(it->path(), previous / it->path().filename(), entryError);
    }
    return true;
}
} // namespace AppHost
