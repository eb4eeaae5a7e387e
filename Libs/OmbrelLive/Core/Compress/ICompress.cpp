#include "OmbrelLive/Core/Compress/ICompress.h"

#include "OmbrelLive/Core/Log.h"

namespace OmbrelLive
{
std::shared_ptr<ICompress> ICompress::Create(uint32_t type)
{
    switch (type)
    {
    case kNone:
        return std::make_shared<NoCompress>();
    case kZlib:
        return std::make_shared<ZlibCompress>();
    default:
        Log("LIBs/ombCompress/ICompress", __LINE__, 0,
            "Invalid commpression type spedified %u! The NoCompress interface is being used!", type);
        return std::make_shared<NoCompress>();
    }
}

Result ICompress::UncompressSized(std::vector<uint8_t>& output, const uint8_t* compressedData, size_t length,
                                  size_t statedSize)
{
    if (statedSize > kMaxUncompressedSize)
        return Result::Format("Zlib Error: Z_MEM_ERROR");
    output.resize(statedSize);
    return Uncompress(output, compressedData, length);
}
} // namespace OmbrelLive
