#pragma once
// Unpacks an item-of-the-day push: the application name and, per item, its name and key/value
// records.
#include "OmbrelLive/Client/ReceivedMessage.h"
#include "OmbrelLive/Client/Replies/KVRecord.h"
#include "OmbrelLive/Core/Result.h"

#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace OmbrelLive
{
class ItemOfTheDay
{
public:
    struct Item
    {
        std::string name;
        std::vector<KVRecord> records;
    };

    // Items are appended only once every read has succeeded.
    Result ProcessMessage(const ReceivedMessage& message);

    const std::string& GetAppName() const { return m_appName; }
    const std::list<Item>& GetItems() const { return m_items; }

private:
    std::vector<uint8_t> m_metadataTable;
    std::vector<uint8_t> m_stringTable;
    std::string m_appName;
    std::list<Item> m_items;
};
} // namespace OmbrelLive
