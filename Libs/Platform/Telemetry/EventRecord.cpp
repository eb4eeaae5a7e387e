#include "Platform/Telemetry/EventRecord.h"

#include <cstring>

namespace Telemetry
{
namespace
{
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

EventRecord::Slot* TakeValueSlot(EventRecord& record, const char* name)
{
    for (int32_t i = EventRecord::kKeySlots; i < EventRecord::kSlots; ++i)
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

int32_t SlotIndex(const EventRecord& record, const EventRecord::Slot* slot)
{
    return static_cast<int32_t>(slot - record.slots);
}
} // namespace

void EventRecord::Init(EventRecord& record, int32_t kind)
{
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

const EventRecord::Slot* EventRecord::FindValue(const char* name) const
{
    for (int32_t i = kKeySlots; i < kSlots; ++i)
    {
        if (slots[i].type != kFree && name && std::strcmp(slots[i].name, name) == 0)
            return &slots[i];
    }
    return nullptr;
}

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
