// The loaded modules of a bug report, from the dynamic loader's list: file, mapped range and
// the GNU build id read from the image in memory.
#include "AppHost/BugSubmission.h"
#include "AppHost/MachineFacts.h"

#include <cstring>
#include <elf.h>
#include <link.h>
#include <unistd.h>

namespace AppHost
{
namespace
{
constexpr size_t kMaxModules = 1024;

struct CollectState
{
    std::vector<ModuleRecord>* out;
    bool first;
};

size_t Align4(size_t value)
{
    return (value + 3) & ~size_t(3);
}

// Looks through one note segment for the GNU build id; fills the guid fields.
bool ReadBuildId(const uint8_t* notes, size_t size, ModuleRecord& out)
{
    size_t offset = 0;
    while (offset + sizeof(ElfW(Nhdr)) <= size)
    {
        ElfW(Nhdr) header;
        std::memcpy(&header, notes + offset, sizeof(header));
        const size_t nameOffset = offset + sizeof(header);
        const size_t descOffset = nameOffset + Align4(header.n_namesz);
        const size_t next = descOffset + Align4(header.n_descsz);
        if (descOffset > size || next > size || next <= offset)
            return false;
        if (header.n_type == NT_GNU_BUILD_ID && header.n_namesz == 4 && std::memcmp(notes + nameOffset, "GNU", 4) == 0)
        {
            uint8_t id[16] = {};
            std::memcpy(id, notes + descOffset, header.n_descsz < sizeof(id) ? header.n_descsz : sizeof(id));
            out.guid1 = uint32_t(id[0]) | uint32_t(id[1]) << 8 | uint32_t(id[2]) << 16 | uint32_t(id[3]) << 24;
            out.guid2 = static_cast<uint16_t>(id[4] | id[5] << 8);
            out.guid3 = static_cast<uint16_t>(id[6] | id[7] << 8);
            std::memcpy(out.guid4, id + 8, 8);
            return true;
        }
        offset = next;
    }
    return false;
}

int AddModule(dl_phdr_info* info, size_t, void* data)
{
    auto* state = static_cast<CollectState*>(data);
    const bool first = state->first;
    state->first = false;
    if (state->out->size() >= kMaxModules)
        return 1;
    ModuleRecord record;
    // The executable comes first with an empty name.
    if (first && (info->dlpi_name == nullptr || info->dlpi_name[0] == 0))
        record.file = GetExecutablePath();
    if (ReadModuleRecord(*info, record))
        state->out->push_back(std::move(record));
    return 0;
}
} // namespace

bool ReadModuleRecord(const dl_phdr_info& image, ModuleRecord& out)
{
    ModuleRecord record;
    record.file = !out.file.empty() ? out.file : (image.dlpi_name ? image.dlpi_name : "");
    // Entries without a file (the vDSO) are left out.
    if (record.file.empty() || access(record.file.c_str(), F_OK) != 0)
        return false;

    const uintptr_t page = static_cast<uintptr_t>(getpagesize());
    uintptr_t low = UINTPTR_MAX;
    uintptr_t high = 0;
    for (ElfW(Half) i = 0; i < image.dlpi_phnum; ++i)
    {
        const ElfW(Phdr)& segment = image.dlpi_phdr[i];
        if (segment.p_type != PT_LOAD)
            continue;
        low = segment.p_vaddr < low ? segment.p_vaddr : low;
        const uintptr_t end = segment.p_vaddr + segment.p_memsz;
        high = end > high ? end : high;
    }
    if (high > low)
    {
        // As mapped: whole pages (the lowest segment normally starts at a page anyway).
        const uintptr_t start = image.dlpi_addr + (low & ~(page - 1));
        const uintptr_t stop = image.dlpi_addr + ((high + page - 1) & ~(page - 1));
        record.baseAddress = start;
        record.size = stop - start;
    }
    for (ElfW(Half) i = 0; i < image.dlpi_phnum; ++i)
    {
        const ElfW(Phdr)& segment = image.dlpi_phdr[i];
        if (segment.p_type != PT_NOTE)
            continue;
        const auto* notes = reinterpret_cast<const uint8_t*>(image.dlpi_addr + segment.p_vaddr);
        if (ReadBuildId(notes, segment.p_memsz, record))
            break;
    }
    out = std::move(record);
    return true;
}

void CollectModules(std::vector<ModuleRecord>& out)
{
    out.clear();
    CollectState state{&out, true};
    dl_iterate_phdr(&AddModule, &state);
}
} // namespace AppHost
