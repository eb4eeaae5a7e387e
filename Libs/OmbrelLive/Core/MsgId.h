#pragma once
// Message identifiers: bits 0-27 the reduced name hash, bit 28 set, the class in bits 29-30,
// bit 31 for messages to the server.
#include "OmbrelLive/Core/Hash.h"
#include "Platform/TextHash.h"

#include <cstdint>

namespace OmbrelLive
{
constexpr uint32_t MakeMsgID(const char* name, uint32_t msgClass, uint32_t direction)
{
    return ReduceHash32(Platform::HashStringConstexpr(name), 28) | 0x10000000u | ((msgClass & 3u) << 29) |
           (direction == 1 ? 0x80000000u : 0u);
}

constexpr uint32_t MsgClassOf(uint32_t id)
{
    return (id >> 29) & 3u;
}

constexpr bool MsgIsToServer(uint32_t id)
{
    return (id >> 31) != 0;
}

constexpr bool IsValidMsgID(uint32_t id)
{
    return id != 0 && (id & 0x0FFFFFFFu) != 0 && MsgClassOf(id) != 0 && (id & 0x10000000u) != 0;
}

// "Validator", "Login", "Server"; "Unknown" for an invalid identifier.
const char* MsgClassName(uint32_t id);
// "To Server", "From Server"; "Unknown" for an invalid identifier.
const char* MsgDirectionName(uint32_t id);
} // namespace OmbrelLive
