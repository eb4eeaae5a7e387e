#pragma once
// One key/value record unpacked from a reply: its key, its numbers and, when the server sent
// the value inline, its bytes.
#include <cstdint>
#include <string>
#include <vector>

namespace OmbrelLive
{
struct KVRecord
{
    std::string key;
    uint32_t size = 0;
    uint32_t createdDate = 0;
    uint32_t lastUpdate = 0;
    std::vector<uint8_t> inlineData;
};
} // namespace OmbrelLive
