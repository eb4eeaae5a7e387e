#pragma once
// Registry of the auto-archive types known to the game-sync layer, keyed by the 32-bit
// FNV-1a hash of the type name (Platform::HashString). The hash is the type's identity:
// a different name with the same hash is the same entry, and registering it reports the
// collision. The gameplay library reaches the register and unregister operations through
// the virtual table, so their order is fixed.
#include <cstdint>
#include <unordered_map>

#include "Types/String/BasicT.h"

class FAutoArchiveFactory
{
public:
    // Stored and handed back unchanged; the game-sync layer gives them their meaning.
    using Function = void (*)();

    struct Entry
    {
        uint32_t m_uiHash = 0;
        Function m_pfnFirst = nullptr;
        Function m_pfnSecond = nullptr;
        String::BasicT<char> m_Name;
    };

    static constexpr const char16_t* kLogName = u"net_message_debug.log";

    FAutoArchiveFactory() = default;
    FAutoArchiveFactory(const FAutoArchiveFactory&) = delete;
    FAutoArchiveFactory& operator=(const FAutoArchiveFactory&) = delete;

    // Stores the functions and a copy of the name under the name's hash, replacing earlier
    // ones; an existing entry is reported to the log first as a hash collision.
    virtual void RegisterType(const char* typeName, Function first, Function second);
    // Erases the entry of the name's hash; a missing entry is reported to the log.
    virtual void UnregisterType(const char* typeName);
    virtual ~FAutoArchiveFactory();

    // Only the hash is compared.
    bool IsTypeRegistered(String::BasicT<char> typeName) const;
    // The entry of the hash, inserted with null functions and an empty name when missing.
    Entry& GetOrAddEntry(uint32_t hash);
    const Entry* FindEntry(uint32_t hash) const;
    uint32_t GetCount() const { return uint32_t(m_Entries.size()); }

    static uint32_t HashTypeName(const char* typeName);

private:
    std::unordered_map<uint32_t, Entry> m_Entries;
};
