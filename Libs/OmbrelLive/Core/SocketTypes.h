#pragma once
// The plain records the socket manager and its sockets hand out.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace OmbrelLive
{
struct SocketStatus
{
    uint32_t pendingSendBytes = 0;
    bool connected = false;
    // A non-blocking connect has started and not yet ended either way.
    bool connecting = false;
    bool sending = false;
    bool receiving = false;
};

struct SocketMgrStats
{
    uint32_t socketCount = 0;
    uint32_t connectedCount = 0;
    uint32_t sendingCount = 0;
    uint32_t receivingCount = 0;
    uint32_t pendingSendBytes = 0;
};

struct HostAdapterInfo
{
    std::string description;
    std::string adapterName;
    std::string dnsSuffix;
    uint32_t mtu = 0;
    uint8_t physicalAddress[8] = {};
    // Host byte order.
    std::vector<uint32_t> ipv4Addresses;
};

// One socket option with its value; abilities bit 0 may be read, bit 1 may be written.
class SocketOption
{
public:
    static constexpr int32_t kRead = 1;
    static constexpr int32_t kWrite = 2;

    SocketOption(int32_t level, int32_t option, int32_t value, int32_t abilities = kRead | kWrite)
        : m_level(level), m_option(option), m_size(int32_t(sizeof(m_value))), m_abilities(abilities)
    {
        std::memcpy(m_value, &value, sizeof(value));
    }
    // A value of another size (a linger record), at most 16 bytes.
    SocketOption(int32_t level, int32_t option, const void* value, int32_t size, int32_t abilities = kRead | kWrite)
        : m_level(level), m_option(option), m_size(size < 0    ? 0
                                                   : size > 16 ? 16
                                                               : size),
          m_abilities(abilities)
    {
        std::memcpy(m_value, value, size_t(m_size));
    }
    virtual int32_t GetLevel() const { return m_level; }
    virtual ~SocketOption() = default;
    virtual int32_t GetOptionName() const { return m_option; }
    virtual void* GetValue() { return m_value; }
    virtual int32_t* GetSize() { return &m_size; }
    virtual int32_t GetAbilities() const { return m_abilities; }

    int32_t IntValue() const
    {
        int32_t value = 0;
        std::memcpy(&value, m_value, sizeof(value));
        return value;
    }

private:
    int32_t m_level;
    int32_t m_option;
    int32_t m_size;
    int32_t m_abilities;
    alignas(8) uint8_t m_value[16] = {};
};
} // namespace OmbrelLive
