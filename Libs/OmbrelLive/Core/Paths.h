#pragma once
// Folder paths of the online client core ('/' separated).
#include "OmbrelLive/Core/Result.h"

#include <string>

namespace OmbrelLive::Util
{
std::string PathSeparator();
// The absolute form of `relativeName`, joined with the current folder; the path need not exist.
// At most 520 characters.
Result ExpandPath(std::string& fullPath, const char* relativeName);
// Creates every missing folder along `path`.
Result CreatePath(const char* path);
bool DirectoryExists(const char* path);
} // namespace OmbrelLive::Util
