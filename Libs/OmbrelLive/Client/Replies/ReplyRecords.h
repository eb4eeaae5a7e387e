#pragma once
// The wire records packed into the list variables of the item-of-the-day and challenge replies
// (little-endian, no padding), and their unpacking. Every offset, index and count is server
// data: each is checked in 64 bits against the bytes that are really there.
#include "OmbrelLive/Client/Replies/KVRecord.h"
#include "OmbrelLive/Core/Result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace OmbrelLive::Replies
{
struct KVDataWire
{
    uint8_t bytes[24];
};
struct ItemWire
{
    uint8_t bytes[12];
};
struct ChallengeWire
{
    uint8_t bytes[32];
};
static_assert(sizeof(KVDataWire) == 24 && sizeof(ItemWire) == 12 && sizeof(ChallengeWire) == 32);

uint32_t Read32(const uint8_t* at);
uint64_t Read64(const uint8_t* at);

// Inline values are 1 to 4095 bytes at a non-zero offset that the metadata table holds whole;
// anything else leaves `out` empty, which is no error.
void TakeInlineData(const std::vector<uint8_t>& metadata, uint32_t offset, uint32_t size, std::vector<uint8_t>& out);

KVRecord Unpack(const KVDataWire& wire, const std::vector<uint8_t>& strings, const std::vector<uint8_t>& metadata);

// Appends the records first .. first + count - 1 of `all`; indexes past its end are skipped.
void AppendRange(std::vector<KVRecord>& out, const std::vector<KVDataWire>& all, uint32_t first, uint32_t count,
                 const std::vector<uint8_t>& strings, const std::vector<uint8_t>& metadata);

// Logs the long message at level 0, "<head> Error=\"<the failed read's text>\"" when there is
// a cause, and returns the failure record with the short text.
Result Fail(const char* file, uint32_t line, const char* shortText, const char* head, const Result* cause = nullptr);
} // namespace OmbrelLive::Replies
