#pragma once
// The transport's answer limit as the hostile cases set it.
#include <cstdint>

namespace TamberTest {

// Hostile cases meet an oversized answer under a lower answer limit than the SDK's 16 MiB (the
// path through the transport is the same, the transfer much shorter). false, or the case's end,
// restores the SDK's: a case whose other answers are large lowers it for the oversized one only.
constexpr uint64_t kTestResponseLimit = uint64_t{256} * 1024;
void lowerResponseLimit(bool lower = true);
// The rig's reply one byte over that limit.
inline const char* const kOverLimitReply = R"({"generate": 262145})";

// The request time-out a case gives a stalled rig reply (one that waits far longer) up after.
constexpr int32_t kStalledRequestMs = 250;

} // namespace TamberTest
