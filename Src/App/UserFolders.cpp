/*
 * Builds both paths from the environment on each call, caching nothing and creating no folder; a
 * variable set to empty counts as unset.
 */
#include "App/UserFolders.h"

#include "App/Version.h"

#include <cstdlib>

namespace App
{
std::string GetUserDocumentsFolder()
{
    if (const char* xdg = std::getenv("XDG_DOCUMENTS_DIR"); xdg && *xdg)
        return xdg;
    const char* home = std::getenv("HOME");
    std::string base = (home && *home) ? home : ".";
    return base + "/Documents";
}

std::string GetProductFolder()
{
    return GetUserDocumentsFolder() + "/My Games/" + kProductName;
}
} // namespace App
