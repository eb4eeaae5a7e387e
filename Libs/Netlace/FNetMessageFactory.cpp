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

FNetMessageFactory* FNetMessageFactory::GetInstance()
{
    return InstanceSlot();
}

void FNetMessageFactory::RegisterMessage(FNetMessageFactory& table, FNetMessageCreateFn create, uint32_t id)
{
    table.m_entries[id] = create;
}

std::unique_ptr<FNetMessage> FNetMessageFactory::CreateMessage(const FNetMessageFactory& table, uint32_t id)
{
    const auto found = table.m_entries.find(id);
    if (found == table.m_entries.end() || !found->second)
        return nullptr;
    return std::unique_ptr<FNetMessage>(found->second());
}

std::unique_ptr<FNetMessage> FNetMessageFactory::CreateMessage(uint32_t id)
{
    const FNetMessageFactory* table = GetInstance();
    return table ? CreateMessage(*table, id) : nullptr;
}
