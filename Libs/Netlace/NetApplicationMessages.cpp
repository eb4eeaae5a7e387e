/*
 * Holds the pointer to the application's table of create functions and enters its four functions
 * in the message factory. SetNetApplicationMessageCreators must run before
 * RegisterNetApplicationMessages, and since only the pointer is stored, the table must outlive its
 * use.
 */
#include "Netlace/NetApplicationMessages.h"

#include <atomic>
#include <cstdio>

namespace
{
std::atomic<const NetApplicationMessageCreators*> g_creators{nullptr};
} // namespace

void SetNetApplicationMessageCreators(const NetApplicationMessageCreators* creators)
{
    // Pairs with the acquire load below: a thread that sees the pointer also sees the entries
    // filled in before it was stored.
    g_creators.store(creators, std::memory_order_release);
}

const NetApplicationMessageCreators* GetNetApplicationMessageCreators()
{
    return g_creators.load(std::memory_order_acquire);
}

bool RegisterNetApplicationMessages()
{
    const NetApplicationMessageCreators* creators = GetNetApplicationMessageCreators();
    // All four are checked before the first registration, so a missing entry never leaves just
    // part of the table registered.
    if (!creators || !creators->gameConfiguration || !creators->playerInformation || !creators->modStatus ||
        !creators->gameCoreMessage)
    {
        std::fprintf(stderr, "Netlace: the application's network messages are not installed; none registered\n");
        return false;
    }
    const struct
    {
        uint32_t id;
        FNetMessageCreateFn create;
    } registrations[] = {{kNetGameConfiguration, creators->gameConfiguration},
                         {kNetGameCoreMessage, creators->gameCoreMessage},
                         {kNetModStatus, creators->modStatus},
                         {kNetPlayerInformation, creators->playerInformation}};
    for (const auto& registration : registrations)
    {
        // The factory comes into being with the first registration.
        FNetMessageFactory* factory = FNetMessageFactory::GetInstance();
        if (!factory)
            factory = &FNetMessageFactory::CreateInstance();
        if (!factory->IsRegistered(registration.id))
            FNetMessageFactory::RegisterMessage(*factory, registration.create, registration.id);
    }
    return true;
}
