#pragma once
// One telemetry event, built on the stack and copied whole into the telemetry queue: four
// key slots and forty value slots, each a 256-byte value, a type byte and a 64-byte name,
// then the event name, the category and the kind. The layout is shared with the gameplay
// library and the online services, hence the asserts.
#include <cstddef>
#include <cstdint>

namespace Telemetry
{
struct EventRecord
{
    enum SlotType : uint8_t
    {
        kFree = 0,
        kText = 1,
        kInt64 = 2,
        kUInt64 = 3,
        kFloat = 4,
    };
    static constexpr int32_t kKeySlots = 4;
    static constexpr int32_t kSlots = 44;

    struct Slot
    {
        char value[256];
        uint8_t type;
        uint8_t reserved[7];
        char name[64];
    };

    Slot slots[kSlots];
    char eventName[64];
    char category[64];
    int32_t kind;
    uint8_t reserved[12];

    // All slots free, the kind set, no event name, category "Event".
    static void Init(EventRecord& record, int32_t kind);
    // At most 63 characters, terminated.
    static void SetName(EventRecord& record, const char* name);
    static void SetCategory(EventRecord& record, const char* category);
    // Fill the first free value slot (4..43); a full record drops the value. The numeric
    // adds return the slot used, -1 when dropped. A null text leaves the slot free.
    static void AddString(EventRecord& record, const char* name, const char* text);
    static int32_t AddFloat(EventRecord& record, const char* name, float value);
    static int32_t AddUInt64(EventRecord& record, const char* name, uint64_t value);
    static int32_t AddInt64(EventRecord& record, const char* name, int64_t value);
    // Stored as an unsigned 64-bit value, widened with zeros.
    static int32_t AddUInt32(EventRecord& record, const char* name, uint32_t value);
    // Key slots (0..3) carry routing values such as the current turn and are never sent as
    // attributes; same rules as the value adds, a full key area drops the key.
    static int32_t AddKeyInt(EventRecord& record, const char* name, int32_t value);
    static int32_t AddKeyUInt32(EventRecord& record, const char* name, uint32_t value);

    // Reading back (tests and consumers): the first value slot of that name, or null.
    const Slot* FindValue(const char* name) const;
    const Slot* FindKey(const char* name) const;
    float GetFloat(const char* name) const;
    uint64_t GetUInt64(const char* name) const;
    int64_t GetInt64(const char* name) const;
};
static_assert(sizeof(EventRecord::Slot) == 328, "slot: value, type, name");
static_assert(offsetof(EventRecord, eventName) == 44 * 328, "event name after the slots");
static_assert(offsetof(EventRecord, kind) == 44 * 328 + 128, "kind after name and category");
static_assert(sizeof(EventRecord) == 14576, "the record the telemetry queue copies");
} // namespace Telemetry
