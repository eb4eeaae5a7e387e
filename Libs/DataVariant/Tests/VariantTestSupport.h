/*
 * Turns values into byte vectors and records container notifications, so that tests can compare
 * both with plain expected data. WriteBytes captures what a value's own Write produces, while
 * Bytes, PutU32 and PutU16 build input by hand. Listen attaches a recorder to a container, and the
 * test then reads the recorder's list through the returned pointer.
 */
#pragma once
// Helpers of the variant tests: writing to and reading from byte vectors, and a listener
// that records notifications.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "DataVariant/Data_VariantContainer.h"
#include "Platform/Allocator.h"
#include "Serialization/Streams/MemoryOutputStream.h"
#include "Serialization/Streams/PackageMemoryStream.h"

namespace VariantTest
{
// A failed write gives an empty vector, so callers should check the size before reading from it.
template <typename T> std::vector<uint8_t> WriteBytes(const T& value)
{
    Serialization::MemoryOutputStream stream(Platform::GetDefaultAllocator(), 0);
    if (!value.Write(stream))
        return {};
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetSize());
}

inline std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> bytes;
    for (int v : values)
        bytes.push_back(uint8_t(v));
    return bytes;
}

inline void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    // Low byte first on any machine: 0x00010001 becomes 1, 0, 1, 0.
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

inline void PutU16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

struct Notification
{
    uint32_t m_uiKey;
    bool m_bHasValue;
    uint16_t m_eType;
    // Holds the raw 64 bits of the payload, which for text is an address and not the characters.
    uint64_t m_uiPayload;
};

class CountingListener : public Data::VariantListener
{
public:
    void OnValuesChanged(uint32_t count, const uint32_t* keys, const Data::TypedVariant* value,
                         Data::VariantContainer*) override
    {
        // One call may cover several keys; each gets its own entry with the same value, and a null
        // value is recorded as type 0 and payload 0.
        for (uint32_t i = 0; i < count; ++i)
            m_Changes.push_back(Notification{keys[i], value != nullptr, value ? value->m_eType : uint16_t(0),
                                             value ? value->m_Value.m_Payload.m_ui64Value : 0});
    }
    std::vector<Notification> m_Changes;
};

inline std::shared_ptr<CountingListener> Listen(Data::VariantContainer& container)
{
    auto listener = std::make_shared<CountingListener>();
    container.SetListener(listener);
    return listener;
}
} // namespace VariantTest
