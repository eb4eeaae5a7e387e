// How much of a resource's storage takes memory: pages the process wrote, read from the
// kernel's page map (a page never touched, or only read, maps no memory of its own).
#include "Internal.h"

#include <cstdint>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

uint64_t D3D12Test::WrittenStorageBytes(ID3D12Resource* resource)
{
    auto* own = static_cast<D3D12Internal::Resource*>(resource);
    if (!own)
        return 0;
    const uint8_t* bytes = own->MadeBytes();
    if (!bytes)
        return 0;
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pageSize <= 0)
        return UINT64_MAX;
    const auto page = uint64_t(pageSize);
    const uint64_t first = reinterpret_cast<uintptr_t>(bytes) / page;
    const uint64_t last = (reinterpret_cast<uintptr_t>(bytes) + own->GetStorageSize() + page - 1) / page;
    std::vector<uint64_t> entries(last - first);
    const int map = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (map < 0)
        return UINT64_MAX;
    const auto want = ssize_t(entries.size() * sizeof(uint64_t));
    const bool read = pread(map, entries.data(), size_t(want), off_t(first * sizeof(uint64_t))) == want;
    close(map);
    if (!read)
        return UINT64_MAX;
    // Present (bit 63) and mapped by this process alone (bit 56): the shared zero page that
    // backs read-only touches is neither written nor ours.
    uint64_t written = 0;
    for (uint64_t entry : entries)
        if ((entry >> 63 & 1) && (entry >> 56 & 1))
            written += page;
    return written;
}
