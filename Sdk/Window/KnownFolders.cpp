/*
 * Finds the user's documents folder from the first source that gives one: the XDG_DOCUMENTS_DIR
 * variable, then the same key in user-dirs.dirs under the home folder, then Documents in the home
 * folder. GetDocumentsFolder runs the search and ParseUserDirsDocuments reads the file's text.
 * Paths are only built as strings; whether the folder exists is not checked.
 */
#include "Window/KnownFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace Window
{
namespace
{
std::atomic<bool> g_unavailable{false};

bool GetHomeFolder(std::string& out)
{
    if (const char* home = std::getenv("HOME"); home && *home)
    {
        out = home;
        return true;
    }
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system names no limit.
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(static_cast<size_t>(size));
    passwd entry{};
    passwd* result = nullptr;
    // A return of 0 with a null result means the user has no entry. The string pw_dir points to
    // lies in buffer, so it is copied out before buffer goes.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || !result || !result->pw_dir ||
        !*result->pw_dir)
        return false;
    out = result->pw_dir;
    return true;
}

void StripTrailingSlashes(std::string& path)
{
    // Stops at one character, so the root stays "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
}
} // namespace

std::string ParseUserDirsDocuments(const std::string& text, const std::string& home)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        static constexpr char kKey[] = "XDG_DOCUMENTS_DIR";
        if (line.compare(start, sizeof(kKey) - 1, kKey) != 0)
            continue;
        size_t eq = line.find('=', start + sizeof(kKey) - 1);
        // Only blanks may stand between the key and '=', so a longer key such as
        // XDG_DOCUMENTS_DIR_OLD is passed over.
        if (eq == std::string::npos || line.find_first_not_of(" \t", start + sizeof(kKey) - 1) != eq)
            continue;
        std::string value = line.substr(eq + 1);
        if (value.size() >= 2 && value.front() == '"')
        {
            const size_t close = value.find('"', 1);
            if (close == std::string::npos)
                continue;
            value = value.substr(1, close - 1);
        }
        std::string path;
        // $HOME counts only as a whole first part: with home /home/u, $HOME/Docs gives
        // /home/u/Docs, while $HOMEX/Docs is skipped as a relative path is.
        if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/'))
            path = home + value.substr(5);
        else if (!value.empty() && value[0] == '/')
            path = value;
        else
            continue;
        StripTrailingSlashes(path);
        return path;
    }
    return std::string();
}

void SetDocumentsFolderUnavailableForTests(bool unavailable)
{
    g_unavailable.store(unavailable);
}

bool GetDocumentsFolder(std::string& out)
{
    out.clear();
    if (g_unavailable.load())
        return false;
    if (const char* xdg = std::getenv("XDG_DOCUMENTS_DIR"); xdg && *xdg)
    {
        out = xdg;
        StripTrailingSlashes(out);
        return true;
    }
    std::string home;
    if (!GetHomeFolder(home))
        return false;
    StripTrailingSlashes(home);
    // The joins below add their own slash, so a root home becomes empty: /Documents, not
    // //Documents.
    if (home == "/")
        home.clear();
    std::ifstream file(home + "/.config/user-dirs.dirs", std::ios::binary);
    if (file)
    {
        std::ostringstream text;
        text << file.rdbuf();
        std::string fromFile = ParseUserDirsDocuments(text.str(), home);
        if (!fromFile.empty())
        {
            out = fromFile;
            return true;
        }
    }
    out = home + "/Documents";
    return true;
}
} // namespace Window
