#pragma once
// The process-wide table from message id to the create function of its class. The table
// is created on first use; registration is explicit (no static initialisers).
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <unordered_map>

class FNetMessage;

using FNetMessageCreateFn = FNetMessage* (*)();

class FNetMessageFactory
{
public:
    // The process-wide table, created on first call.
    static FNetMessageFactory& CreateInstance();
    static FNetMessageFactory* GetInstance();

    void InitTable()
    {
        m_entries.clear();
        std::fill(std::begin(m_low), std::end(m_low), nullptr);
    }
    // Adds the id or replaces its create function.
    static void RegisterMessage(FNetMessageFactory& table, FNetMessageCreateFn create, uint32_t id);
    // A new message of the id's class, or null for an unknown id.
    static std::unique_ptr<FNetMessage> CreateMessage(const FNetMessageFactory& table, uint32_t id);
    // On the process-wide table; null while it does not exist.
    static std::unique_ptr<FNetMessage> CreateMessage(uint32_t id);

    bool IsRegistered(uint32_t id) const { return id < kLowIDs ? m_low[id] != nullptr : m_entries.count(id) != 0; }

private:
    // Every id of the library and the application is below this: one array step per
    // received message instead of a hash lookup.
    static constexpr uint32_t kLowIDs = 2048;
    FNetMessageCreateFn m_low[kLowIDs] = {};
    std::unordered_map<uint32_t, FNetMessageCreateFn> m_entries;
};
