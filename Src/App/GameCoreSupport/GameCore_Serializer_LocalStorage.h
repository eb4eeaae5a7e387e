#pragma once
// Local files of the saving layer.
#include <string>

namespace GameCoreSerializer
{
// "<documents>/Temp/<name>"; the Temp folder is created on every call. Empty when there is no
// documents folder.
std::u16string GetTempFilePath(const char16_t* name);
} // namespace GameCoreSerializer
