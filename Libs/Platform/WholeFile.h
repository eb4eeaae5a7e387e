#pragma once
// Whole-file read and write through a Platform::MemoryBuffer.
namespace Platform {

class MemoryBuffer;

// Appends the whole file after the bytes the buffer already holds; 0 or 1.
int ReadCompleteFile(const char16_t* path, MemoryBuffer& buffer);
int ReadCompleteFile(const char* path, MemoryBuffer& buffer);

// Writes the buffer's bytes to "<path>.tmp" beside the target and renames it over the
// target, so a crash or a full disk never leaves a half-written file in its place. On
// failure the temporary file is removed, the old file is kept and the result is 1.
int WriteCompleteFile(const char16_t* path, const MemoryBuffer& buffer);
int WriteCompleteFile(const char* path, const MemoryBuffer& buffer);

} // namespace Platform
