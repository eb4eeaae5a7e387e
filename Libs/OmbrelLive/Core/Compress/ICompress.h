#pragma once
// One-shot compressors of the online client, made by numeric type: 0 copies, 1 is zlib.
#include "OmbrelLive/Core/Result.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace OmbrelLive
{
class ICompress
{
public:
    enum : uint32_t
    {
        kNone = 0,
        kZlib = 1,
    };
    // An inflated size above this is refused before anything is allocated: sizes come from
    // received messages and resource records, and no payload of the client comes near it.
    static constexpr size_t kMaxUncompressedSize = size_t(256) << 20;

    virtual ~ICompress() = default;
    virtual Result Compress(std::vector<uint8_t>& output, const uint8_t* data, size_t length, uint32_t level) = 0;
    virtual Result Compress(std::vector<uint8_t>& output, const std::vector<uint8_t>& input, uint32_t level) = 0;
    // The output's current size is the room for the result; the caller sizes it first.
    virtual Result Uncompress(std::vector<uint8_t>& output, const uint8_t* compressedData, size_t length) = 0;
    virtual Result Uncompress(std::vector<uint8_t>& output, const std::vector<uint8_t>& input) = 0;
    virtual const char* GetName() const = 0;
    virtual uint32_t GetType() const = 0;

    // Sizes the output to a size stated by outside data, then inflates into it; a size above
    // kMaxUncompressedSize is refused before anything is reserved.
    Result UncompressSized(std::vector<uint8_t>& output, const uint8_t* compressedData, size_t length,
                           size_t statedSize);

    // An unknown type is logged and gives the pass-through.
    static std::shared_ptr<ICompress> Create(uint32_t type);
};

class NoCompress final : public ICompress
{
public:
    Result Compress(std::vector<uint8_t>& output, const uint8_t* data, size_t length, uint32_t level) override;
    Result Compress(std::vector<uint8_t>& output, const std::vector<uint8_t>& input, uint32_t level) override;
    Result Uncompress(std::vector<uint8_t>& output, const uint8_t* compressedData, size_t length) override;
    Result Uncompress(std::vector<uint8_t>& output, const std::vector<uint8_t>& input) override;
    const char* GetName() const override { return "None"; }
    uint32_t GetType() const override { return kNone; }
};

class ZlibCompress final : public ICompress
{
public:
    ZlibCompress();
    Result Compress(std::vector<uint8_t>& output, const uint8_t* data, size_t length, uint32_t level) override;
    Result Compress(std::vector<uint8_t>& output, const std::vector<uint8_t>& input, uint32_t level) override;
    Result Uncompress(std::vector<uint8_t>& output, const uint8_t* compressedData, size_t length) override;
    Result Uncompress(std::vector<uint8_t>& output, const std::vector<uint8_t>& input) override;
    const char* GetName() const override { return m_name.c_str(); }
    uint32_t GetType() const override { return kZlib; }

    // The name of a zlib return code, as the failure records give it.
    static const char* ErrorName(int code);
    // The zlib level of an interface level: 0 stored, 1 and out-of-range the default, 2-9 one less.
    static int ZlibLevel(uint32_t level);

private:
    std::string m_name;
};
} // namespace OmbrelLive
