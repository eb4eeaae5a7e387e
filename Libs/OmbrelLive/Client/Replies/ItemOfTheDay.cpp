#include "OmbrelLive/Client/Replies/ItemOfTheDay.h"

#include "OmbrelLive/Client/Replies/ReplyRecords.h"

namespace OmbrelLive
{
using namespace Replies;

Result ItemOfTheDay::ProcessMessage(const ReceivedMessage& message)
{
    if (!ReceivedMessage::HasVars(message))
        return Fail(__FILE__, __LINE__, "Missing Vars", "ItemOfTheDay::Process - Missing vars!");
    const Variables& vars = *message.vars;

    Result read = Variables::ReadStringTable(m_stringTable, message.vars);
    if (!read.ok)
        return Fail(__FILE__, __LINE__, "Issue with StringTable",
                    "ItemOfTheDay::ProcessMessage - Issue with the StringTable!", &read);
    uint32_t appNameId = 0;
    if (read = vars.GetUInt32("AppNameID", appNameId); !read.ok)
        return Fail(__FILE__, __LINE__, "Missing AppNameID", "ItemOfTheDay::ProcessMessage - Missing AppNameID!",
                    &read);
    std::list<ItemWire> items;
    if (read = vars.GetList("Items", items); !read.ok)
        return Fail(__FILE__, __LINE__, "Missing Items", "ItemOfTheDay::ProcessMessage - Missing Items!", &read);
    if (read = vars.GetList("MetadataTable", m_metadataTable); !read.ok)
        return Fail(__FILE__, __LINE__, "Missing MetadataTable",
                    "ItemOfTheDay::ProcessMessage - Missing \"MetadataTable\"!", &read);
    std::vector<KVDataWire> records;
    if (read = vars.GetList("KVData", records); !read.ok)
        return Fail(__FILE__, __LINE__, "Missing IDs", "ItemOfTheDay::ProcessMessage - Missing SerializedData!", &read);

    m_appName = Variables::StringAt(m_stringTable, appNameId);
    for (const ItemWire& wire : items)
    {
        Item& item = m_items.emplace_back();
        item.name = Variables::StringAt(m_stringTable, Read32(wire.bytes));
        AppendRange(item.records, records, Read32(wire.bytes + 4), Read32(wire.bytes + 8), m_stringTable,
                    m_metadataTable);
    }
    return Result::kOK;
}
} // namespace OmbrelLive
