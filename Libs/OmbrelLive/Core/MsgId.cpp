#include "OmbrelLive/Core/MsgId.h"

namespace OmbrelLive
{
const char* MsgClassName(uint32_t id)
{
    static constexpr const char* kNames[] = {"Unknown", "Validator", "Login", "Server"};
    return kNames[IsValidMsgID(id) ? MsgClassOf(id) : 0];
}

const char* MsgDirectionName(uint32_t id)
{
    if (!IsValidMsgID(id))
        return "Unknown";
    return MsgIsToServer(id) ? "To Server" : "From Server";
}
} // namespace OmbrelLive
