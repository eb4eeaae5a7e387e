/*
 * Maps message ids to create functions, with ids below kLowIDs in an array and the rest in a hash
 * map. Lookups by id alone go through a slot that stays null until CreateInstance has run.
 */
#include "Netlace/FNetMessageFactory.h"

#include "Netlace/FNetMessage.h"

namespace
{
FNetMessageFactory*& InstanceSlot()
{
    static FNetMessageFactory* instance = nullptr;
    return instance;
}
} // namespace

FNetMessageFactory& FNetMessageFactory::CreateInstance()
{
    // Lives for the whole run, like the registrations in it.
    static FNetMessageFactory table;
    InstanceSlot() = &table;
    return table;
}

// Does not create the table, so callers must be ready for null.
FNetMessageFactory* FNetMessageFactory::GetInstance()
{
    return InstanceSlot();
}

void FNetMessageFactory::RegisterMessage(FNetMessageFactory& table, FNetMessageCreateFn create, uint32_t id)
{
    if (id < kLowIDs)
        table.m_low[id] = create;
    else
        table.m_entries[id] = create;
}

std::unique_ptr<FNetMessage> FNetMessageFactory::CreateMessage(const FNetMessageFactory& table, uint32_t id)
{
    FNetMessageCreateFn create = nullptr;
    if (id < kLowIDs)
        create = table.m_low[id];
    else if (const auto found = table.m_entries.find(id); found != table.m_entries.end())
        create = found->second;
    // An empty array slot and a missing map entry both leave create null, and neither is called.
    return create ? std::unique_ptr<FNetMessage>(create()) : nullptr;
}

std::unique_ptr<FNetMessage> FNetMessageFactory::CreateMessage(uint32_t id)
{
    const FNetMessageFactory* table = GetInstance();
    return table ? CreateMessage(*table, id) : nullptr;
}
