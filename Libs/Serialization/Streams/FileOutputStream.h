#pragma once
// Output stream into a file, written with positioned writes.
#include "Platform/File.h"
#include "Serialization/Streams/OutputStream.h"

namespace Serialization
{
class FileOutputStream final : public OutputStream
{
public:
    // Write + create-always, share read.
    static constexpr uint32_t kDefaultMode = Platform::FILE_MODE_WRITE | Platform::FILE_MODE_CREATE_ALWAYS;
    static constexpr uint32_t kDefaultShare = Platform::FILE_SHARE_READ;

    FileOutputStream() = default;
    ~FileOutputStream() override;

    // Each closes any open file, resets the position and returns the file result.
    int Open(const char* path);
    int Open(const char16_t* path);
    int Open(const char16_t* path, uint32_t mode, uint32_t share);
    int Close();

    bool IsValid() const override { return m_File.IsOpen(); }
    uint64_t GetPosition() const override { return m_uiPosition; }
    void SetPosition(uint64_t position) override { m_uiPosition = position; }
    int Write(const Platform::MemoryBuffer& buffer) override;
    int Write(const void* data, uint64_t size) override;

private:
    Platform::File m_File;
    uint64_t m_uiPosition = 0;
};
} // namespace Serialization
