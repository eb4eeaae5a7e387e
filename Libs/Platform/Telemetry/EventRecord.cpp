/*
 * Builds and reads a fixed-size event record whose slots work as a small append-only table. An add
 * takes the first free slot of its area, which also writes the name, then stores the value and
 * sets the type; that type is what marks the slot as taken. Lookups scan the same area in the same
 * order. Init must run before any add, because the search relies on zeroed type bytes. Nothing
 * here allocates or locks, so threads sharing a record must synchronise themselves.
 */
#include "Platform/Telemetry/EventRecord.h"

#include <cstring>

namespace Telemetry
{
namespace
{
// Cuts the text to capacity - 1 bytes and terminates it: a 70-character name in a 64-byte field
// keeps 63. Null text gives an empty string. The capacity must be at least 1, since the terminator
// is written in every case.
void CopyCut(char* destination, size_t capacity, const char* text)
{
    size_t n = 0;
    if (text)
    {
        while (n + 1 < capacity && text[n])
            ++n;
        std::memcpy(destination, text, n);
    }
    destination[n] = '\0';
}

// The returned slot is still kFree; until the caller sets its type, the next add would take it
// again. Names are not checked for duplicates, so adding one twice uses two slots and lookups
// return the first.
EventRecord::Slot* TakeFreeSlot(EventRecord& record, int32_t first, int32_t end, const char* name)
{
    for (int32_t i = first; i < end; ++i)
    {
        EventRecord::Slot& slot = record.slots[i];
        if (slot.type == EventRecord::kFree)
        {
            CopyCut(slot.name, sizeof(slot.name), name);
            return &slot;
        }
    }
    return nullptr;
}

EventRecord::Slot* TakeValueSlot(EventRecord& record, const char* name)
{
    return TakeFreeSlot(record, EventRecord::kKeySlots, EventRecord::kSlots, name);
}

EventRecord::Slot* TakeKeySlot(EventRecord& record, const char* name)
{
    return TakeFreeSlot(record, 0, EventRecord::kKeySlots, name);
}

// Writes sizeof(T) bytes, so callers widen integers to 64 bits first to match the type they pass;
// GetUInt64 and GetInt64 copy 8 bytes back. The result indexes the whole slot array, so the first
// value slot gives 4, not 0.
template <typename T> int32_t Store(EventRecord& record, EventRecord::Slot* slot, EventRecord::SlotType type, T value)
{
    if (!slot)
        return -1;
    std::memcpy(slot->value, &value, sizeof(value));
    slot->type = type;
    return static_cast<int32_t>(slot - record.slots);
}

const EventRecord::Slot* FindNamed(const EventRecord& record, int32_t first, int32_t end, const char* name)
{
    if (!name)
        return nullptr;
    for (int32_t i = first; i < end; ++i)
    {
        // The comparison is with the stored, possibly cut name, so a lookup name must have at most
        // 63 characters to match.
        if (record.slots[i].type != EventRecord::kFree && std::strcmp(record.slots[i].name, name) == 0)
            return &record.slots[i];
    }
    return nullptr;
}

int32_t SlotIndex(const EventRecord& record, const EventRecord::Slot* slot)
{
    return static_cast<int32_t>(slot - record.slots);
}
} // namespace

void EventRecord::Init(EventRecord& record, int32_t kind)
{
    // Zero is kFree, so this frees every slot. It also clears the reserved and unused bytes, which
    // travel along when the record is copied whole.
    std::memset(&record, 0, sizeof(record));
    record.kind = kind;
    CopyCut(record.category, sizeof(record.category), "Event");
}

void EventRecord::SetName(EventRecord& record, const char* name)
{
    CopyCut(record.eventName, sizeof(record.eventName), name);
}

void EventRecord::SetCategory(EventRecord& record, const char* category)
{
    CopyCut(record.category, sizeof(record.category), category);
}

void EventRecord::AddString(EventRecord& record, const char* name, const char* text)
{
    if (!text)
        return;
    Slot* slot = TakeValueSlot(record, name);
    if (!slot)
        return;
    // Keeps at most 254 characters plus the terminator; the last byte of the 256-byte value is not
    // written.
    CopyCut(slot->value, 255, text);
    slot->type = kText;
}

int32_t EventRecord::AddFloat(EventRecord& record, const char* name, float value)
{
    Slot* slot = TakeValueSlot(record, name);
    if (!slot)
        return -1;
    std::memcpy(slot->value, &value, sizeof(value));
    slot->type = kFloat;
    return SlotIndex(record, slot);
}

int32_t EventRecord::AddUInt64(EventRecord& record, const char* name, uint64_t value)
{
    Slot* slot = TakeValueSlot(record, name);
    if (!slot)
        return -1;
    std::memcpy(slot->value, &value, sizeof(value));
    slot->type = kUInt64;
    return SlotIndex(record, slot);
}

int32_t EventRecord::AddInt64(EventRecord& record, const char* name, int64_t value)
{
    Slot* slot = TakeValueSlot(record, name);
    if (!slot)
        return -1;
    std::memcpy(slot->value, &value, sizeof(value));
    slot->type = kInt64;
    return SlotIndex(record, slot);
}

int32_t EventRecord::AddUInt32(EventRecord& record, const char* name, uint32_t value)
{
    return Store(record, TakeValueSlot(record, name), kUInt64, static_cast<uint64_t>(value));
}

int32_t EventRecord::AddKeyInt(EventRecord& record, const char* name, int32_t value)
{
    // The cast extends the sign, so -1 stays -1 in 64 bits. GetInt64 searches the value slots
    // only; a key is read back through FindKey.
    return Store(record, TakeKeySlot(record, name), kInt64, static_cast<int64_t>(value));
}

int32_t EventRecord::AddKeyUInt32(EventRecord& record, const char* name, uint32_t value)
{
    return Store(record, TakeKeySlot(record, name), kUInt64, static_cast<uint64_t>(value));
}

const EventRecord::Slot* EventRecord::FindValue(const char* name) const
{
    return FindNamed(*this, kKeySlots, kSlots, name);
}

const EventRecord::Slot* EventRecord::FindKey(const char* name) const
{
    return FindNamed(*this, 0, kKeySlots, name);
}

// A missing name and a slot of another type both give 0, with no conversion between types. Use
// FindValue to tell a stored 0 from an absent one.
float EventRecord::GetFloat(const char* name) const
{
    float value = 0.0f;
    if (const Slot* slot = FindValue(name); slot && slot->type == kFloat)
        std::memcpy(&value, slot->value, sizeof(value));
    return value;
}

uint64_t EventRecord::GetUInt64(const char* name) const
{
    uint64_t value = 0;
    // Values from AddUInt32 are found here too, as they are stored with this same type.
    if (const Slot* slot = FindValue(name); slot && slot->type == kUInt64)
        std::memcpy(&value, slot->value, sizeof(value));
    return value;
}

int64_t EventRecord::GetInt64(const char* name) const
{
    int64_t value = 0;
    if (const Slot* slot = FindValue(name); slot && slot->type == kInt64)
        std::memcpy(&value, slot->value, sizeof(value));
    return value;
}
} // namespace Telemetry
