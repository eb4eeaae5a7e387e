#include "OmbrelLive/Compress/ICompress.h"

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
} // namespace OmbrelLive
