#pragma once
// The resource bank's files as zlib streams, generated at build time by ResourceBankWriter.
#include <cstddef>
#include <cstdint>

namespace tamber::ResourceBankData {

struct Entry {
    const char* name;
    const char* fileName;
    uint32_t size;
    uint32_t storedSize;
    const unsigned char* data;
};

const Entry* entries(size_t& count);

} // namespace tamber::ResourceBankData
