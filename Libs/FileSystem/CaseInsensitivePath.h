#pragma once
// The program's one case-insensitive file lookup. Content written on a case-blind file system
// often names "Art/X.dds" for a file stored as "art/x.dds"; this finds the stored spelling.
#include "FileSystem/PathBuffer.h"

namespace FileSystem
{
// Resolves relative below base one segment at a time: a segment that exists as written is
// taken; otherwise the folder is listed once and the first name equal without regard to case
// (in the order Platform::FindFiles lists, compared as Platform::wcsicmp compares) is taken.
// The base's own spelling is taken as given. '*' and '?' are plain characters; "." segments
// are skipped; a ".." segment, a missing segment or a result over 259 characters gives false.
// On success out holds base joined with the resolved segments, and the path exists.
bool FindPathIgnoringCase(const char16_t* base, const char16_t* relative, PathBuffer& out);
} // namespace FileSystem
