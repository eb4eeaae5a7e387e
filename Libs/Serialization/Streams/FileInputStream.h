#pragma once
// Input stream over a file, read with positioned reads.
#include "Platform/File.h"
#include "Platform/MemoryBuffer.h"
#include "Serialization/Streams/InputStream.h"

namespace Serialization
{
class FileInputStream final : public InputStream
{
public:
    FileInputStream() = default;
    ~FileInputStream() override;

    // Closes any open file; 1 for a null or empty path, else the file result (0 = success).
    int Open(const char16_t* path);
    // UTF-8 path, for callers that already hold one.
    int OpenA(const char* path);
    void Close();

    bool IsValid() const override { return m_File.IsOpen(); }
    uint64_t GetSize() const override { return m_File.IsOpen() ? m_File.m_uiSize : 0; }
    uint64_t GetPosition() const override { return m_uiPosition; }
    void SetPosition(uint64_t position) override { m_uiPosition = position; }
    // Reads until the request is filled or the file ends; the buffer's used size is the
    // bytes read and the completion callback, when set, is called.
    uint64_t Read(const ReadRequest& request, Platform::MemoryBuffer& buffer, bool forceCopy) override;
    uint64_t ReadInto(const ReadRequest& request, void* destination, uint64_t size) override;
    uint64_t ReadAsync(const ReadRequest& request, Platform::Allocator* allocator, uint32_t flags) override;

private:
    Platform::File m_File;
    uint64_t m_uiPosition = 0;
    Platform::MemoryBuffer m_Buffer;
};
} // namespace Serialization
