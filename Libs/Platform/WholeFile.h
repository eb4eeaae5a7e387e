#pragma once
// Whole-file read and write through a Platform::MemoryBuffer.
namespace Platform
{

class MemoryBuffer;

// Appends the whole file after the bytes the buffer already holds; 0 or 1.
int ReadCompleteFile(const char16_t* path, MemoryBuffer& buffer);
int ReadCompleteFile(const char* path, MemoryBuffer& buffer);

// Writes the buffer's bytes to "<path>.tmp" beside the target and renames it over the
// target, so a crash or a full disk never leaves a half-written file in its place. On
// failure the temporary file is removed, the old file is kept and the result is 1.
// After the rename the folder is synced too, so the new name survives a power loss.
int WriteCompleteFile(const char16_t* path, const MemoryBuffer& buffer);
int WriteCompleteFile(const char* path, const MemoryBuffer& buffer);

// The step at which WriteCompleteFile failed.
enum class WriteFailure : int
{
    None = 0,
    CreateTemporary = 1, // the temporary file (or its path) could not be made
    Store = 2,           // writing, syncing or renaming failed
};
int WriteCompleteFile(const char16_t* path, const MemoryBuffer& buffer, WriteFailure& failure);

} // namespace Platform
