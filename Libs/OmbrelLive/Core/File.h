#pragma once
// Whole-file load and save with status records.
#include "OmbrelLive/Core/Result.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace OmbrelLive::File
{
// A missing name or a folder is "File Does Not Exist"; a file of 4 GiB or more is refused (the
// format's sizes are 32-bit).
Result Load(const char* fileName, std::vector<uint8_t>& bytes);
// Writes a temporary file beside the target and renames it into place, so a failed write
// leaves the old file as it was. A file without write permission gets owner write first.
Result Write(const char* fileName, const uint8_t* data, size_t length);
Result WriteVector(const char* fileName, const std::vector<uint8_t>& bytes);
// A non-empty name of something that exists and is not a folder.
bool Exists(const char* fileName);
} // namespace OmbrelLive::File
