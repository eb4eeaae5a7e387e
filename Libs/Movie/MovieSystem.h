#pragma once
// Stand-in for the movie system, replaced by the movie system: start, tick, stop and the file
// resolver do nothing but trace; the tick plays the fake movies of tests (Movie/Movie.h).
#include <cstdint>

namespace Movie
{
// Maps an asset path to the file to open; writes at most capacity bytes with a terminator.
using FileResolver = bool (*)(const char* path, char* out, uint32_t capacity);

// Once; later calls do nothing and return true.
bool Start();
void Tick(uint32_t threadIndex);
// Waits for every playing movie's decode (there are none) and frees their frames.
void Stop();
void SetFileResolver(FileResolver resolver);
FileResolver GetFileResolver();
bool IsStarted();
} // namespace Movie
