/*
 * Builds the product folder's path on the window layer's documents folder; an empty documents path
 * stays empty instead of becoming "/My Games/...".
 */
#include "App/Benchmark/UserFolders.h"

#include "App/Benchmark/Version.h"
#include "Window/KnownFolders.h"

namespace App
{
std::string GetUserDocumentsFolder()
{
    std::string folder;
    Window::GetDocumentsFolder(folder);
    return folder;
}

std::string GetProductFolder()
{
    const std::string documents = GetUserDocumentsFolder();
    if (documents.empty())
        return std::string();
    return documents + "/My Games/" + kProductName;
}
} // namespace App
