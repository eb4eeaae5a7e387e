/*
 * Packs the points of successive lines into 16-byte aligned float blocks and keeps one record per
 * uncut stretch. Initialize comes first, then BeginLine before the AddPoint calls that belong to
 * it; the first block is allocated by the first BeginLine. Only the last record grows and it lies
 * in the last block, so its points are contiguous and m_uUsed, counted in floats, is the next
 * write position. AddPoint closes a full record and calls BeginLine itself to carry on. SplineSet
 * reads by record index, so a long line takes up several indices.
 */
#include "App/Engine/TerrainFeaturelineDatabase.h"

#include <cfloat>
#include <cstring>
#include <new>

namespace Engine
{
TerrainFeaturelineDatabase::~TerrainFeaturelineDatabase()
{
    Clear();
}

int32_t TerrainFeaturelineDatabase::FloatsPerPoint(int32_t kind)
{
    // kMaxFloatsPerPoint must be at least the largest value returned here, as it sizes both the
    // smallest block and the buffer for repeated points in AddPoint.
    switch (kind)
    {
    case 0:
    case 1:
    case 4:
        return 2;
    case 2:
        return 5;
    case 3:
        return 4;
    default:
        return 0;
    }
}

bool TerrainFeaturelineDatabase::Initialize(uint32_t floatsPerBlock)
{
    // Below 16 points of the widest kind the cut of a full block would reach before the
    // block and re-adding its repeated points would never find room.
    if (floatsPerBlock < kMinFloatsPerBlock)
        return false;
    m_bInitialized = true;
    m_uUsed = 0;
    m_uCapacity = floatsPerBlock;
    return true;
}

void TerrainFeaturelineDatabase::Clear()
{
    // The alignment must match the one NewBlock allocates with.
    for (float* block : m_Blocks)
        ::operator delete (block, std::align_val_t{16});
    m_Blocks.clear();
    m_Records.clear();
    m_uUsed = 0;
    m_bInitialized = false;
}

bool TerrainFeaturelineDatabase::NewBlock()
{
    void* block = ::operator new (static_cast<size_t>(m_uCapacity) * sizeof(float), std::align_val_t{16}, std::nothrow);
    if (!block)
        return false;
    m_Blocks.push_back(static_cast<float*>(block));
    m_uUsed = 0;
    return true;
}

// A line of kind 0 asks for 32 floats; in a block of 80 with 48 used, 32 + 48 = 80 already moves
// it to a new block. A kind without data still gets a record, whose count stays 0.
void TerrainFeaturelineDatabase::BeginLine(uint8_t kind, int32_t value)
{
    if (!m_bInitialized)
        return;
    const uint32_t f = static_cast<uint32_t>(FloatsPerPoint(kind));
    if (m_Blocks.empty() && !NewBlock())
        return;
    // (An empty block is as good as a new one: at the smallest size 16 points fill it exactly.)
    if (m_uUsed > 0 && kLineRoomPoints * f + m_uUsed >= m_uCapacity && !NewBlock())
        return;
    FeatureLineRecord record{};
    record.block = static_cast<int32_t>(m_Blocks.size()) - 1;
    record.start = static_cast<int32_t>(m_uUsed);
    record.count = 0;
    record.floatsPerPoint = static_cast<int32_t>(f);
    record.kind = kind;
    record.continued = 0;
    record.value = value;
    // Inverted bounds, so the first point sets all four; a record without points keeps its minimum
    // above its maximum.
    record.minX = FLT_MAX;
    record.minY = FLT_MAX;
    record.maxX = -FLT_MAX;
    record.maxY = -FLT_MAX;
    m_Records.push_back(record);
}

void TerrainFeaturelineDatabase::AddPoint(const float* point, int32_t floatsPerPoint)
{
    // Callers begin a line first and give points of its kind's layout; anything else would
    // write a different number of floats than the line's records count, so it is dropped.
    if (m_Records.empty() || !point)
        return;
    const int32_t f = m_Records.back().floatsPerPoint;
    if (f == 0 || f != floatsPerPoint)
        return;

    // Full when the point itself would not fit: kinds of 2, 4 and 5 floats share blocks
    // whose size need not be a multiple of any of them.
    const bool blockFull = m_uUsed + static_cast<uint32_t>(f) > m_uCapacity;
    // Example of a full block: capacity 100, 8 floats in use, then a line of kind 2. Its 18th
    // point ends at 98 and the 19th would need 103, so a new block opens with points 16 to 18
    // repeated and the 19th after them.
    if (blockFull || m_Records.back().count >= kMaxPointsPerRecord)
    {
        FeatureLineRecord& last = m_Records.back();
        const int32_t repeat = last.count < 3 ? last.count : 3;
        float remembered[3 * kMaxFloatsPerPoint];
        const float* tail = m_Blocks[last.block] + last.start + (last.count - repeat) * f;
        std::memcpy(remembered, tail, sizeof(float) * static_cast<size_t>(repeat * f));
        last.continued = 1;
        // Copied because BeginLine appends to m_Records, which may move the records and leave last
        // dangling.
        const uint8_t kind = last.kind;
        const int32_t value = last.value;
        // NewBlock resets m_uUsed to 0, so BeginLine does not open a second block. When only the
        // point limit was reached, BeginLine decides whether the current block has room.
        if (blockFull && !NewBlock())
            return;
        const size_t recordsBefore = m_Records.size();
        BeginLine(kind, value);
        if (m_Records.size() == recordsBefore)
            return;
        if (kind != 3 && kind != 4)
        {
            // These nested calls cannot cut again: the new record is empty and begins where 16
            // points fit.
            for (int32_t i = 0; i < repeat; ++i)
                AddPoint(remembered + i * f, f);
        }
    }

    FeatureLineRecord& record = m_Records.back();
    float* destination = m_Blocks.back() + m_uUsed;
    std::memcpy(destination, point, sizeof(float) * static_cast<size_t>(f));
    ++record.count;
    m_uUsed += static_cast<uint32_t>(f);
    // Only the first two floats enter the bounds, whatever the kind.
    const float x = point[0];
    const float y = point[1];
    if (x < record.minX)
        record.minX = x;
    if (y < record.minY)
        record.minY = y;
    if (x > record.maxX)
        record.maxX = x;
    if (y > record.maxY)
        record.maxY = y;
}

// The pointer leads into m_Records, so a later BeginLine can invalidate it.
const FeatureLineRecord* TerrainFeaturelineDatabase::GetRecord(int32_t index) const
{
    if (index < 0 || index >= GetRecordCount())
        return nullptr;
    return &m_Records[static_cast<size_t>(index)];
}

const float* TerrainFeaturelineDatabase::GetPoints(int32_t index) const
{
    const FeatureLineRecord* record = GetRecord(index);
    return record ? m_Blocks[static_cast<size_t>(record->block)] + record->start : nullptr;
}

int32_t SplineSet::GetCount() const
{
    return m_pDatabase ? m_pDatabase->GetRecordCount() : 0;
}

int32_t SplineSet::GetPointCount(int32_t index) const
{
    const FeatureLineRecord* r = m_pDatabase ? m_pDatabase->GetRecord(index) : nullptr;
    return r ? r->count : 0;
}

int32_t SplineSet::GetFloatsPerPoint(int32_t index) const
{
    const FeatureLineRecord* r = m_pDatabase ? m_pDatabase->GetRecord(index) : nullptr;
    return r ? r->floatsPerPoint : 0;
}

// 0 is also a valid kind; only the index range tells the two apart.
uint8_t SplineSet::GetKind(int32_t index) const
{
    const FeatureLineRecord* r = m_pDatabase ? m_pDatabase->GetRecord(index) : nullptr;
    return r ? r->kind : 0;
}

int32_t SplineSet::GetValue(int32_t index) const
{
    const FeatureLineRecord* r = m_pDatabase ? m_pDatabase->GetRecord(index) : nullptr;
    return r ? r->value : 0;
}

// Tells that this record was cut, not that it follows a cut.
bool SplineSet::IsContinued(int32_t index) const
{
    const FeatureLineRecord* r = m_pDatabase ? m_pDatabase->GetRecord(index) : nullptr;
    return r && r->continued != 0;
}

const float* SplineSet::GetPoints(int32_t index) const
{
    return m_pDatabase ? m_pDatabase->GetPoints(index) : nullptr;
}
} // namespace Engine
