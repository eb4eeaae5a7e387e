#pragma once
// New random GUIDs (version 4, RFC 4122 variant) in the Windows GUID memory layout: Data1 to
// Data3 little-endian, then eight bytes.
#include <cstdint>

namespace Platform
{
// 0 on success, else the system's error number (out is then unchanged).
int32_t CreateGuid(uint8_t out[16]);
} // namespace Platform
