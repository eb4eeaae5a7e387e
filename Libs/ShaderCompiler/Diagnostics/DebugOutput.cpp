/*
 * Puts intermediate texts of a compile on disk and derives base names from paths. WriteDebugOutput
 * joins folder and file name in a fixed buffer and writes the text in one go; GetBaseName works on
 * the path text alone and touches no file. They share no state, and neither returns a result that
 * a caller could test.
 */
#include "ShaderCompiler/Diagnostics/DebugOutput.h"

#include "Platform/MemoryBuffer.h"
#include "Platform/WholeFile.h"
#include "ShaderCompiler/Diagnostics/Messages.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace VYK
{
namespace
{

bool EndsWithSeparator(const char* folder)
{
    // The length test keeps an empty folder from being read before its first character.
    const size_t length = std::strlen(folder);
    return length > 0 && (folder[length - 1] == '/' || folder[length - 1] == '\\');
}

bool IsNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

} // namespace

void WriteDebugOutput(const char* folder, const char* fileName, const char* text)
{
    if (!folder || !fileName || !text)
        return;
    const char* separator = EndsWithSeparator(folder) ? "" : "/";
    char path[kDebugPathSize];
    // snprintf returns the length without the terminator, so 259 characters is the longest path
    // that fits.
    const int length = std::snprintf(path, sizeof(path), "%s%s%s", folder, separator, fileName);
    if (length < 0 || static_cast<size_t>(length) >= sizeof(path))
    {
        // A cut path would name some other file: refuse it whole.
        const std::string full = std::string(folder) + separator + fileName;
        Printf("Failed to create debug output file: %s\n", full.c_str());
        return;
    }

    // Either separator may come from a source list; the file system takes '/'.
    for (char* c = path; *c; ++c)
        if (*c == '\\')
            *c = '/';

    // Wrapped, not copied: the buffer never owns the caller's text.
    const uint64_t size = std::strlen(text);
    Platform::MemoryBuffer buffer(const_cast<char*>(text), size);
    buffer.SetSize(size);
    if (Platform::WriteCompleteFile(path, buffer) != 0)
        Printf("Failed to create debug output file: %s\n", path);
}

void GetBaseName(char* output, size_t outputSize, const char* path)
{
    if (!output || outputSize == 0)
        return;
    // Set first, so a null path leaves an empty name.
    output[0] = '\0';
    if (!path)
        return;
    const char* dot = std::strrchr(path, '.');
    const char* end = dot ? dot : path + std::strlen(path);
    const char* start = end;
    // Stops at the first character outside the set, not just at a separator: "shaders/rock-2.vyk"
    // gives "2".
    while (start > path && IsNameChar(start[-1]))
        --start;
    size_t count = static_cast<size_t>(end - start);
    // One byte is kept for the terminator: "terrain" with an outputSize of 4 gives "ter".
    if (count > outputSize - 1)
        count = outputSize - 1;
    std::memcpy(output, start, count);
    output[count] = '\0';
}

} // namespace VYK
