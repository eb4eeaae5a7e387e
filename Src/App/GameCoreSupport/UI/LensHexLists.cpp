/*
 * Splits lists of plots and entries into serial lens records of limited size. The two helpers
 * reserve a record through LensEventRecords and fill its header; the posting functions then copy
 * in one run and set its count before the reservation ends. Post also builds the list of plots the
 * caller should remember, and hands it over only when all its records were reserved.
 */
#include "App/GameCoreSupport/UI/LensHexLists.h"

#include <algorithm>
#include <cstring>

#include "App/GameCoreSupport/UI/LensEventRecords.h"
#include "Events/Systems/EventSystem_Serial.h"

namespace App::LensHexLists
{
namespace
{
// The record is complete when the reservation goes out of scope: fill it before.
Events::Reservation<HexListData> ReserveHexList(const HexList& list)
{
    Events::Reservation<HexListData> record = LensEventRecords::Reserve(list.eventId).Cast<HexListData>();
    if (!record)
        return record;
    record->styleHash = list.styleHash;
    record->layer = list.layer;
    record->owner = list.owner;
    // Overwrites the -1 that the preparation put there, so a caller without a colour has to pass
    // -1 itself.
    record->colour = list.colour;
    return record;
}

Events::Reservation<SerialEvent::LensClearData> ReserveClear(uint8_t layer)
{
    Events::Reservation<SerialEvent::LensClearData> record =
        LensEventRecords::Reserve(SerialEvent::LensClear::kNumber).Cast<SerialEvent::LensClearData>();
    if (record)
        record->m_uLayer = layer;
    return record;
}
} // namespace

bool Post(const HexList& list, const PlotKey* plots, size_t plotCount, const HexListEntry* entries, size_t entryCount,
          std::vector<PlotKey>& stored)
{
    // Collected aside so that a failure part way leaves stored as it was. Records posted before
    // the failure stay in the queue.
    std::vector<PlotKey> posted;
    posted.reserve(plotCount + entryCount);
    // 150 plots make records of 64, 64 and 22. Plots and entries never share a record here, so
    // entryCount stays 0 in these.
    for (size_t at = 0; at < plotCount; at += HexListData::kMaxRun)
    {
        Events::Reservation<HexListData> record = ReserveHexList(list);
        if (!record)
            return false;
        const size_t run = std::min<size_t>(HexListData::kMaxRun, plotCount - at);
        std::memcpy(record->plots, plots + at, run * sizeof(PlotKey));
        record->plotCount = static_cast<uint8_t>(run);
        posted.insert(posted.end(), plots + at, plots + at + run);
    }
    for (size_t at = 0; at < entryCount; at += HexListData::kMaxRun)
    {
        Events::Reservation<HexListData> record = ReserveHexList(list);
        if (!record)
            return false;
        const size_t run = std::min<size_t>(HexListData::kMaxRun, entryCount - at);
        std::memcpy(record->entries, entries + at, run * sizeof(HexListEntry));
        // A run is at most 64, so it fits the one-byte count.
        record->entryCount = static_cast<uint8_t>(run);
        // Only the from plot is remembered; the entry's to plot is not.
        for (size_t i = at; i < at + run; ++i)
            posted.push_back(PlotKey{entries[i].fromX, entries[i].fromY});
    }
    // With no plots and no entries nothing is posted, yet the call succeeds and stored becomes
    // empty.
    stored.swap(posted);
    return true;
}

uint32_t PostClears(uint8_t layer, const PlotKey* plots, size_t count, bool keepOnFailure)
{
    // Rounds up: 130 plots give (130 + 63) / 64 = 3 runs, and 0 plots give none.
    const size_t runs = (count + SerialEvent::LensClearData::kMaxHexes - 1) / SerialEvent::LensClearData::kMaxHexes;
    uint32_t posted = 0;
    size_t at = 0;
    for (size_t r = 0; r < runs && at < count; ++r)
    {
        const size_t run = std::min<size_t>(SerialEvent::LensClearData::kMaxHexes, count - at);
        Events::Reservation<SerialEvent::LensClearData> record = ReserveClear(layer);
        if (!record)
        {
            // Without keepOnFailure the refused run is skipped. With it, at stays put and the next
            // try sends the same plots: if the first of 3 tries for 130 plots fails, the other two
            // post 128 and the last 2 are not sent.
            if (!keepOnFailure)
                at += run;
            continue;
        }
        std::memcpy(record->m_aHexes, plots + at, run * sizeof(PlotKey));
        record->m_uCount = static_cast<uint8_t>(run);
        at += run;
        ++posted;
    }
    return posted;
}

bool PostClearAll(uint8_t layer)
{
    Events::Reservation<SerialEvent::LensClearData> record = ReserveClear(layer);
    if (!record)
        return false;
    // The count stays 0 from the preparation; this mark alone asks for the whole layer.
    record->m_bWholeLayer = 1;
    return true;
}
} // namespace App::LensHexLists
