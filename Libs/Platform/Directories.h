#pragma once
// Folder creation, removal and enumeration. Results are 0 (IO_OK) or 1.
#include <cstdint>

namespace Platform
{

// 0 when the folder was created or already exists as a folder; 1 otherwise (a missing
// parent, a file in the way, no permission, read-only media).
int CreateDirectory(const char16_t* path);
int CreateDirectory(const char* path);

// Creates the folder and every missing parent; stops with 1 at the first prefix that is
// neither created nor an existing folder.
int CreateDirectories(const char16_t* path);
int CreateDirectories(const char* path);

// The folder must be empty.
int RemoveDirectory(const char16_t* path);
int RemoveDirectory(const char* path);

enum FindKind : int
{
    FIND_KIND_FILE = 1,
    FIND_KIND_DIRECTORY = 2,
};

using FindFilesHandler = void (*)(const char16_t* path, int kind, void* data);

// Calls handler for every entry of folder whose name matches pattern (wildcards, letter
// case ignored, "*.*" also matches names without a dot). Hidden entries (names starting
// with '.') are never reported. With recursive, the matches of every subfolder come before
// the folder's own, depth first. Each folder's entries are in NTFS order (names compared
// upper-cased, ties broken by plain order), so the result does not depend on the file
// system. Symbolic links count as what they point to; dangling links are skipped and no
// folder is entered twice, so a link loop ends. Entries whose names are not valid UTF-8,
// or whose full path would exceed 259 characters, are skipped. Paths passed to the handler
// use '/'. 1 when a folder cannot be listed.
int FindFiles(const char16_t* folder, const char16_t* pattern, bool recursive, FindFilesHandler handler, void* data);

} // namespace Platform
