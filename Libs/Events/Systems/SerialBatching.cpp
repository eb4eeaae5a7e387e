#include "Events/Systems/SerialBatching.h"

#include "Events/Systems/EventSystem_Serial.h"
#include "Platform/TextHash.h"

namespace Events
{

namespace
{

struct Highlight
{
    uint32_t m_uMode;
    const char* m_pName;
    uint8_t m_uLayer;
};

constexpr Highlight kHighlights[] = {
    {kPlacementHighlightMode, "PlacementHexHighlight", 52},
    {kMovementHighlightMode, "MovementHexHighlight", 53},
    {kAttackHighlightMode, "AttackHexHighlight", 51},
};

Reservation<SerialEvent::HexHighlightData> StartHighlight(uint32_t nameHash, uint8_t layer)
{
    auto record = Queue<SerialEvent::HexHighlightChanged>();
    if (record)
    {
        record->m_uNameHash = nameHash;
        record->m_uLayer = layer;
    }
    return record;
}

template <typename E> void PostLayer(uint8_t layer)
{
    if (auto record = Queue<E>())
        record->m_uLayer = layer;
}

} // namespace

uint32_t PostHexHighlight(uint32_t modeHash, bool show, const int32_t* plots, uint32_t count, int32_t mapWidth)
{
    const Highlight* highlight = nullptr;
    for (const Highlight& candidate : kHighlights)
    {
        if (candidate.m_uMode == modeHash)
            highlight = &candidate;
    }
    if (!highlight || mapWidth < 1)
        return 0;
    const uint32_t nameHash = Platform::HashString(highlight->m_pName);

    auto record = StartHighlight(nameHash, highlight->m_uLayer);
    if (!record)
        return 0;
    uint32_t posted = 1;
    if (!show || !plots || count == 0)
    {
        record->m_uCount = 0;
        record.Commit();
        PostLayer<SerialEvent::LensLayerOff>(highlight->m_uLayer);
        return posted;
    }
    uint32_t inRecord = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (inRecord == SerialEvent::HexHighlightData::kMaxHexes)
        {
            record->m_uCount = uint8_t(inRecord);
            record = StartHighlight(nameHash, highlight->m_uLayer);
            if (!record)
                return posted;
            ++posted;
            inRecord = 0;
        }
        // The index is taken as unsigned; the coordinates are stored whole, so maps wider or
        // taller than 256 plots highlight the plots they name.
        const uint32_t plot = static_cast<uint32_t>(plots[i]);
        const uint32_t width = static_cast<uint32_t>(mapWidth);
        record->m_aHexes[inRecord].m_iX = static_cast<int32_t>(plot % width);
        record->m_aHexes[inRecord].m_iY = static_cast<int32_t>(plot / width);
        ++inRecord;
    }
    record->m_uCount = uint8_t(inRecord);
    record.Commit();
    PostLayer<SerialEvent::LensLayerOn>(highlight->m_uLayer);
    return posted;
}

uint32_t PostLensClearHexes(uint8_t layer, const SerialEvent::HexEntry* hexes, uint32_t count)
{
    if (!hexes)
        return 0;
    constexpr uint32_t kBatch = SerialEvent::LensClearData::kMaxHexes;
    uint32_t posted = 0;
    for (uint32_t first = 0; first < count; first += kBatch)
    {
        auto record = Queue<SerialEvent::LensClear>();
        if (!record)
            continue;
        const uint32_t share = count - first < kBatch ? count - first : kBatch;
        record->m_uLayer = layer;
        record->m_uCount = uint8_t(share);
        for (uint32_t i = 0; i < share; ++i)
            record->m_aHexes[i] = hexes[first + i];
        record->m_bWholeLayer = 0;
        ++posted;
    }
    return posted;
}

} // namespace Events
