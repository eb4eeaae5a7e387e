/*
 * Maps a lens event's number to a row that knows its record size, how to queue it and how to
 * prepare its payload. Reserve finds the row, queues the record through a type-erased function and
 * prepares the payload before the caller sees it. The caller then writes its own fields while it
 * holds the reservation. Unknown numbers give an empty reservation or a size of 0.
 */
#include "App/GameCoreSupport/UI/LensEventRecords.h"

#include <cstring>

#include "Events/Core/EventTemplate.h"
#include "Events/Systems/EventSystem_Serial.h"

namespace
{
using namespace SerialEvent;

// Erasing the payload type gives every instantiation the same signature, so they all fit one
// function pointer in the table.
template <typename E> Events::Reservation<void> QueueRecord()
{
    return Events::Queue<E>().template Cast<void>();
}

// Records come zeroed from the queue; the preparations state what the lens code relies on.
void PrepareBonus(void* payload)
{
    std::memset(payload, 0, 12);
}

void PrepareAdjacentBonus(void* payload)
{
    std::memset(payload, 0, 20);
}

void PrepareClear(void* payload)
{
    auto* clear = static_cast<LensClearData*>(payload);
    // The leading two bytes, the hex array and the whole-layer mark are reset one by one, so a
    // caller that sets only a layer gets a record with no hexes.
    std::memset(payload, 0, 2);
    std::memset(clear->m_aHexes, 0, sizeof clear->m_aHexes);
    clear->m_bWholeLayer = 0;
}

void PrepareFocus(void* payload)
{
    // The first four bytes are left as they came from the queue.
    std::memset(static_cast<uint8_t*>(payload) + 4, 0, 8);
}

void PrepareNothing(void*)
{
}

// A fresh hex list: no entries and no colour.
void PrepareUpdate(void* payload)
{
    auto* update = static_cast<LensUpdateData*>(payload);
    std::memset(payload, 0, sizeof *update);
    // Must come after the memset, which would leave 0 here, and 0 is not the mark for no colour.
    update->m_iTail = -1;
}

struct LensRecord
{
    uint32_t m_uEvent;
    uint32_t m_uRecordSize;
    Events::Reservation<void> (*m_pfnQueue)();
    void (*m_pfnPrepare)(void* payload);
};

// Number, size and queue function come from the same event type, so a row cannot mix them. The
// prepare function is chosen by hand and must match the payload's layout.
#define LENS_RECORD(name, prepare)                                                                                     \
    {                                                                                                                  \
        name::kNumber, name::kRecordSize, &QueueRecord<name>, prepare                                                  \
    }
constexpr LensRecord kLensRecords[] = {
    LENS_RECORD(LensBonusDistict, &PrepareBonus), LENS_RECORD(LensAdjacentBonusDistict, &PrepareAdjacentBonus),
    LENS_RECORD(LensClear, &PrepareClear),        LENS_RECORD(LensFocusHex, &PrepareFocus),
    LENS_RECORD(LensLayerOn, &PrepareNothing),    LENS_RECORD(LensLayerOff, &PrepareNothing),
    LENS_RECORD(LensUnFocusHex, &PrepareFocus),   LENS_RECORD(LensUpdatePath, &PrepareUpdate),
    LENS_RECORD(LensUpdateArea, &PrepareUpdate),
};
#undef LENS_RECORD

const LensRecord* FindRecord(uint32_t eventId)
{
    for (const LensRecord& record : kLensRecords)
        if (record.m_uEvent == eventId)
            return &record;
    return nullptr;
}
} // namespace

namespace LensEventRecords
{
Events::Reservation<void> Reserve(uint32_t eventId)
{
    const LensRecord* record = FindRecord(eventId);
    if (!record)
        return {};
    Events::Reservation<void> reservation = record->m_pfnQueue();
    // A failed reservation has no payload, so it is returned without being prepared.
    if (reservation)
        record->m_pfnPrepare(reservation.Get());
    return reservation;
}

uint32_t GetRecordSize(uint32_t eventId)
{
    const LensRecord* record = FindRecord(eventId);
    return record ? record->m_uRecordSize : 0;
}
} // namespace LensEventRecords
