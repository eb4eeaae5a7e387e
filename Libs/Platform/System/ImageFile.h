#pragma once
// Read-only view of a Windows executable image (PE32 / PE32+) and its debug records. Every
// offset and size read from the file is checked against the mapped size, so a corrupt or
// hostile file gives an error or null, never a read outside the file.
#include <cstddef>
#include <cstdint>

namespace Platform
{
// The result text of a successful MapImageFile / ImageFile::Open (compare the pointer or text).
extern const char* const kImageFileOk;

class ImageFile
{
public:
    static constexpr uint32_t kDebugDirectory = 6;
    static constexpr size_t kDebugEntrySize = 28;
    // A CodeView "RSDS" record: signature, GUID (uint32, uint16, uint16, 8 bytes), age, path.
    static constexpr size_t kCodeViewHeaderSize = 24;

    ImageFile() = default;
    ~ImageFile() { Close(); }
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    // Checks the headers of an image already in memory (not owned, not copied). Returns
    // kImageFileOk or the failure text of MapImageFile.
    const char* Open(const void* data, size_t size);
    // Unmaps and closes what MapImageFile opened; safe on a partly opened image.
    void Close();

    // Pointer into the file and size of data directory index, or null.
    const uint8_t* GetDataDirectory(uint32_t index, uint32_t* size) const;
    // The first CodeView debug entry whose data begins with "RSDS", or null.
    const uint8_t* FindCodeViewRecord() const;

    bool Is64() const { return m_is64; }
    const uint8_t* View() const { return m_base; }
    size_t ViewSize() const { return m_size; }

private:
    friend const char* MapImageFile(ImageFile& image, const char* path);

    int m_file = -1;
    void* m_mapping = nullptr; // what mmap gave us (null for Open)
    size_t m_mappingSize = 0;
    const uint8_t* m_base = nullptr;
    size_t m_size = 0;
    size_t m_ntOffset = 0;
    bool m_is64 = false;
};

// Maps path read-only. Returns kImageFileOk, or "Failed to open file", "Failed to create file
// mapping", "Failed to create view into file mapping", "File did not have a valid dos header",
// "File did not have a valid NT header". On failure what was opened stays for Close.
const char* MapImageFile(ImageFile& image, const char* path);
} // namespace Platform
