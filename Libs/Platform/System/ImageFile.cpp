/*
 * Finds the debug record of a Windows image by following offsets stored in the file itself.
 * MapImageFile maps the file and hands the view to Open, which checks the headers and stores where
 * the NT header lies. GetDataDirectory relies on that position to turn a directory's memory
 * address into a file position, and FindCodeViewRecord walks the debug directory it returns.
 * Returned pointers point into the view, so they are valid only until Close or the end of the
 * caller's memory.
 */
#include "Platform/System/ImageFile.h"

#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform
{
const char* const kImageFileOk = "OK";

namespace
{
constexpr const char* kOpenFailed = "Failed to open file";
constexpr const char* kMappingFailed = "Failed to create file mapping";
constexpr const char* kViewFailed = "Failed to create view into file mapping";
constexpr const char* kBadDosHeader = "File did not have a valid dos header";
constexpr const char* kBadNtHeader = "File did not have a valid NT header";

constexpr size_t kDosHeaderSize = 64;
constexpr size_t kLfanewOffset = 0x3C;
constexpr size_t kFileHeaderSize = 20;
constexpr size_t kOptionalOffset = 4 + kFileHeaderSize; // after "PE\0\0" and the file header
constexpr uint16_t kMagic32 = 0x10B;
constexpr uint16_t kMagic64 = 0x20B;
constexpr size_t kSectionSize = 40;
constexpr uint32_t kDebugTypeCodeView = 2;

uint16_t Read16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Read32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// True when [offset, offset + length) lies inside a file of size bytes (64-bit arithmetic).
bool Inside(uint64_t offset, uint64_t length, uint64_t size)
{
    // Subtracts instead of adding, so the sum cannot wrap; the first test keeps size - offset from
    // going below zero. With size 100 and offset 90, a length of 10 fits and 11 does not.
    return offset <= size && length <= size - offset;
}
} // namespace

const char* ImageFile::Open(const void* data, size_t size)
{
    m_base = static_cast<const uint8_t*>(data);
    m_size = size;
    // Zero means no accepted headers. A real NT header cannot be at 0, because the bytes there
    // were just required to be "MZ".
    m_ntOffset = 0;
    m_is64 = false;
    if (m_base == nullptr || size < kDosHeaderSize || Read16(m_base) != 0x5A4D)
        return kBadDosHeader;
    const uint64_t nt = Read32(m_base + kLfanewOffset);
    // The extra 2 bytes are the optional header's magic, so 26 bytes from nt are known to be
    // readable from here on.
    if (!Inside(nt, kOptionalOffset + 2, size) || Read32(m_base + nt) != 0x00004550u)
        return kBadNtHeader;
    const uint16_t magic = Read16(m_base + nt + kOptionalOffset);
    if (magic != kMagic32 && magic != kMagic64)
        return kBadNtHeader;
    m_ntOffset = static_cast<size_t>(nt);
    m_is64 = magic == kMagic64;
    return kImageFileOk;
}

void ImageFile::Close()
{
    // Only a mapping made by MapImageFile is released; memory given directly to Open stays with
    // its owner. The resets below make a second Close harmless.
    if (m_mapping != nullptr)
        munmap(m_mapping, m_mappingSize);
    if (m_file >= 0)
        ::close(m_file);
    m_file = -1;
    m_mapping = nullptr;
    m_mappingSize = 0;
    m_base = nullptr;
    m_size = 0;
    m_ntOffset = 0;
    m_is64 = false;
}

const uint8_t* ImageFile::GetDataDirectory(uint32_t index, uint32_t* size) const
{
    if (size != nullptr)
        *size = 0;
    if (m_base == nullptr || m_ntOffset == 0)
        return nullptr;
    // The 64-bit optional header has 16 more bytes before the directory count, hence the two sets
    // of offsets.
    const uint64_t optional = uint64_t(m_ntOffset) + kOptionalOffset;
    // NumberOfRvaAndSizes, then the directories (8 bytes each).
    const uint64_t countOffset = optional + (m_is64 ? 108 : 92);
    const uint64_t directories = optional + (m_is64 ? 112 : 96);
    if (!Inside(countOffset, 4, m_size) || index >= Read32(m_base + countOffset))
        return nullptr;
    const uint64_t entry = directories + uint64_t(index) * 8;
    if (!Inside(entry, 8, m_size))
        return nullptr;
    const uint32_t address = Read32(m_base + entry);
    const uint32_t length = Read32(m_base + entry + 4);
    if (size != nullptr)
        *size = length;
    if (address == 0 || length == 0 || length < kDebugEntrySize)
        return nullptr;

    // Section count and optional header size, both inside the 26 bytes Open checked. The section
    // table follows the optional header, whose size the file states.
    const uint16_t sectionCount = Read16(m_base + m_ntOffset + 4 + 2);
    const uint16_t optionalSize = Read16(m_base + m_ntOffset + 4 + 16);
    const uint64_t sections = optional + optionalSize;
    for (uint32_t i = 0; i < sectionCount; ++i)
    {
        const uint64_t section = sections + uint64_t(i) * kSectionSize;
        if (!Inside(section, kSectionSize, m_size))
            return nullptr;
        const uint32_t virtualSize = Read32(m_base + section + 8);
        const uint32_t virtualAddress = Read32(m_base + section + 12);
        const uint32_t rawData = Read32(m_base + section + 20);
        if (address < virtualAddress || uint64_t(address) >= uint64_t(virtualAddress) + virtualSize)
            continue;
        // Address to file position: with a section at address 0x2000 and raw data at 0x600,
        // address 0x2010 is at 0x610.
        const uint64_t offset = uint64_t(rawData) + (address - virtualAddress);
        // The whole directory must fit, as FindCodeViewRecord reads its entries without checking
        // them again.
        if (!Inside(offset, length, m_size))
            return nullptr;
        return m_base + offset;
    }
    return nullptr;
}

const uint8_t* ImageFile::FindCodeViewRecord() const
{
    uint32_t size = 0;
    const uint8_t* directory = GetDataDirectory(kDebugDirectory, &size);
    if (directory == nullptr)
        return nullptr;
    // A trailing partial entry is ignored: 60 bytes hold two entries of 28.
    for (uint32_t i = 0; i < size / kDebugEntrySize; ++i)
    {
        const uint8_t* entry = directory + uint64_t(i) * kDebugEntrySize;
        if (Read32(entry + 12) != kDebugTypeCodeView)
            continue;
        // This field is a file offset, not a memory address, so no section lookup is needed.
        const uint64_t raw = Read32(entry + 24);
        // One byte beyond the header leaves room for at least the path's terminator; the range
        // test must come before the compare.
        if (!Inside(raw, kCodeViewHeaderSize + 1, m_size) || std::memcmp(m_base + raw, "RSDS", 4) != 0)
            continue;
        // The path must end inside the file.
        const uint8_t* path = m_base + raw + kCodeViewHeaderSize;
        if (std::memchr(path, 0, m_size - (raw + kCodeViewHeaderSize)) == nullptr)
            continue;
        return m_base + raw;
    }
    return nullptr;
}

const char* MapImageFile(ImageFile& image, const char* path)
{
    image.Close();
    if (path == nullptr)
        return kOpenFailed;
    image.m_file = ::open(path, O_RDONLY | O_CLOEXEC);
    if (image.m_file < 0)
        return kOpenFailed;
    struct stat status
    {
    };
    // An empty file is refused here because mmap does not accept a zero length.
    if (fstat(image.m_file, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0)
        return kMappingFailed;
    const size_t size = static_cast<size_t>(status.st_size);
    void* view = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, image.m_file, 0);
    if (view == MAP_FAILED)
        return kViewFailed;
    // Stored before the headers are checked, so Close also unmaps a file that Open rejects.
    image.m_mapping = view;
    image.m_mappingSize = size;
    return image.Open(view, size);
}
} // namespace Platform
