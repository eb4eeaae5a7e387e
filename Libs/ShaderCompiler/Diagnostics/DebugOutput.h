#pragma once
// Intermediate files of a compile and the base names they are named with.
#include <cstddef>

namespace VYK
{

// Paths of intermediate files stay below this many bytes.
inline constexpr size_t kDebugPathSize = 260;

// Writes text (without its terminator) as the whole file "<folder>/<fileName>"; a folder
// that already ends in '/' or '\' gets no second separator, and '\' is written as '/'.
// A failed write, or a joined path of 260 bytes or more, prints "Failed to create debug
// output file: <path>" and nothing else happens: intermediates never fail a compile.
void WriteDebugOutput(const char* folder, const char* fileName, const char* text);

// The name part of a path: the letters, digits and '_' that run back from its last '.' (or
// from its end when there is none). "shaders/terrain.vyk" gives "terrain". The output is
// cut to outputSize - 1 bytes and always terminated.
void GetBaseName(char* output, size_t outputSize, const char* path);

template <size_t N> void GetBaseName(char (&output)[N], const char* path)
{
    GetBaseName(output, N, path);
}

} // namespace VYK
