#pragma once
// The library's own messages: one table of {id, class, no-record flag, who may send it},
// registered explicitly with the factory.
#include <cstdint>

class FNetMessage;

// Who a received system message is acted on from. "Host" means the host or this machine;
// "HostOrSubject" also the player the message is about.
enum class ENetAcceptFrom : uint8_t
{
    Anyone,
    Host,
    HostOrSubject,
};

struct FSystemMessageInfo
{
    uint32_t m_uiID;
    const char* m_pszClassName;
    bool m_bNoRecord;
    ENetAcceptFrom m_eAcceptFrom;
};

class FSystemMessages
{
public:
    // Registers every library message with the process-wide factory (created if needed).
    static void RegisterAll();
    // The table row of a library id, or null.
    static const FSystemMessageInfo* Find(uint32_t id);
    static uint32_t GetCount();
};
