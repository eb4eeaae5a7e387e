#pragma once
// File information, existence, full paths, copy, move and delete. Times are Windows file
// times: 100-ns units since 1601-01-01 UTC.
#include <cstddef>
#include <cstdint>

namespace Platform
{

struct FileInfo
{
    uint64_t m_uiCreationTime; // birth time where the file system records it, else change time
    uint64_t m_uiLastAccessTime;
    uint64_t m_uiLastWriteTime;
    uint64_t m_uiSize;
};
static_assert(sizeof(FileInfo) == 32, "four uint64");

// On failure the record is zeroed and the result is 1.
int GetFileInfo(const char16_t* path, FileInfo& info);
int GetFileInfo(const char* path, FileInfo& info);
// On failure out is 0 and the result is 1.
int GetFileWriteTime(const char16_t* path, uint64_t& out);
int GetFileWriteTime(const char* path, uint64_t& out);

// A file or a folder exists at path.
bool FileExists(const char16_t* path);
bool FileExists(const char* path);

// The absolute path, worked out lexically: a relative path gets the working folder in
// front, ".", ".." and repeated separators collapse, links are not resolved and the file
// need not exist. The result uses '/'. False when an argument is null, the output holds
// fewer than 260 characters or the result does not fit.
bool GetFullPath(const char16_t* path, char16_t* output, size_t outputSize);
bool GetFullPath(const char* path, char* output, size_t outputSize);

// Copies content and last-write time. With failIfExists an existing target fails.
int CopyFile(const char16_t* from, const char16_t* to, bool failIfExists);
int CopyFile(const char* from, const char* to, bool failIfExists);
// Fails when the target exists or lies on another file system.
int MoveFile(const char16_t* from, const char16_t* to);
int MoveFile(const char* from, const char* to);
int DeleteFile(const char16_t* path);
int DeleteFile(const char* path);

} // namespace Platform
