/*
 * Expands one list of messages twice, into a table of descriptions and a table of create
 * functions, and registers every row with the factory. Both tables keep the list's order, so the
 * same index means the same message in each, which RegisterAll relies on.
 */
#include "Netlace/FSystemMessages.h"

#include "Netlace/FNetMessageFactory.h"
#include "Netlace/NetConnectionMessages.h"
#include "Netlace/NetGameSyncMessages.h"
#include "Netlace/NetLaunchMessages.h"
#include "Netlace/NetPlayerMessages.h"
#include "Netlace/NetTurnMessages.h"

namespace
{
constexpr FSystemMessageInfo kSystemMessages[] = {
#define NET_SYSTEM_MESSAGE(id, cls, noRecord, rule) {id, #cls, noRecord, ENetAcceptFrom::rule},
#include "Netlace/FSystemMessages.def"
#undef NET_SYSTEM_MESSAGE
};

// One create function per row: the class's defaults, marked as a system message.
template <typename Message, bool NoRecord> FNetMessage* CreateSystemMessage()
{
    // The flag is a template argument, so each row gets a plain function that needs no state. The
    // caller receives a raw pointer to a new object.
    auto* message = new Message();
    message->m_bSystem = true;
    message->m_bNoRecord = NoRecord;
    return message;
}

constexpr FNetMessageCreateFn kCreateFunctions[] = {
#define NET_SYSTEM_MESSAGE(id, cls, noRecord, rule) &CreateSystemMessage<cls, noRecord>,
#include "Netlace/FSystemMessages.def"
#undef NET_SYSTEM_MESSAGE
};
static_assert(std::size(kCreateFunctions) == std::size(kSystemMessages));
} // namespace

void FSystemMessages::RegisterAll()
{
    FNetMessageFactory& table = FNetMessageFactory::CreateInstance();
    for (size_t i = 0; i < std::size(kSystemMessages); ++i)
        FNetMessageFactory::RegisterMessage(table, kCreateFunctions[i], kSystemMessages[i].m_uiID);
}

// Searches row by row, so the list needs no particular order.
const FSystemMessageInfo* FSystemMessages::Find(uint32_t id)
{
    for (const FSystemMessageInfo& row : kSystemMessages)
        if (row.m_uiID == id)
            return &row;
    return nullptr;
}

uint32_t FSystemMessages::GetCount()
{
    return static_cast<uint32_t>(std::size(kSystemMessages));
}
