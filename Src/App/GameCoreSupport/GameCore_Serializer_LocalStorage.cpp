/*
 * Builds paths in the Temp folder under the product folder, creating that folder on the way.
 */
#include "App/GameCoreSupport/GameCore_Serializer_LocalStorage.h"

#include "App/UserFolders.h"
#include "Platform/Directories.h"
#include "Platform/Utf.h"

namespace GameCoreSerializer
{
std::u16string GetTempFilePath(const char16_t* name)
{
    const std::string documents = App::GetProductFolder();
    if (documents.empty())
        return u"";
    const std::u16string folder = Platform::Utf8ToUtf16(documents) + u"/Temp";
    Platform::CreateDirectories(folder.c_str());
    // A null name gives the folder path with its trailing slash.
    return folder + u"/" + (name ? name : u"");
}
} // namespace GameCoreSerializer
