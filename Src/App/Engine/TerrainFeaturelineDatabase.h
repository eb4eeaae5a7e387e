#pragma once
// Polylines of linear map features (ridges, coast, rivers, decal and clutter runs) as the
// terrain builder produces them. Points of all lines share a few large float blocks; a line
// longer than 256 points, or one that reaches the end of a block, continues in a new record
// that repeats its last three points so curves stay smooth across the cut (kinds 3 and 4
// repeat nothing). Readers use SplineSet.
//
// Filled on one thread, then only read. Point pointers stay valid until Clear.
#include <cstdint>
#include <vector>

namespace Engine
{
struct FeatureLineRecord
{
    int32_t block;
    int32_t start; // in floats, inside the block
    int32_t count;
    int32_t floatsPerPoint;
    uint8_t kind;
    uint8_t continued;
    int32_t value;
    float minX, minY, maxX, maxY;
};

class TerrainFeaturelineDatabase
{
public:
    static constexpr int32_t kMaxPointsPerRecord = 256;
    // A line only begins where 16 points of its kind fit.
    static constexpr int32_t kLineRoomPoints = 16;
    static constexpr int32_t kMaxFloatsPerPoint = 5;
    static constexpr uint32_t kMinFloatsPerBlock = kLineRoomPoints * kMaxFloatsPerPoint;

    TerrainFeaturelineDatabase() = default;
    ~TerrainFeaturelineDatabase();
    TerrainFeaturelineDatabase(const TerrainFeaturelineDatabase&) = delete;
    TerrainFeaturelineDatabase& operator=(const TerrainFeaturelineDatabase&) = delete;

    // Refuses fewer than kMinFloatsPerBlock floats per block.
    bool Initialize(uint32_t floatsPerBlock);
    void Clear();
    bool IsInitialized() const { return m_bInitialized; }

    void BeginLine(uint8_t kind, int32_t value);
    // Ignored without a line, for a kind without data, or when floatsPerPoint is not the
    // line's.
    void AddPoint(const float* point, int32_t floatsPerPoint);

    // 2 for kinds 0, 1 and 4; 5 for kind 2; 4 for kind 3; 0 (no data) for the rest.
    static int32_t FloatsPerPoint(int32_t kind);

    int32_t GetRecordCount() const { return static_cast<int32_t>(m_Records.size()); }
    // Null for an index out of range.
    const FeatureLineRecord* GetRecord(int32_t index) const;
    const float* GetPoints(int32_t index) const;
    uint32_t GetFloatsPerBlock() const { return m_uCapacity; }
    int32_t GetBlockCount() const { return static_cast<int32_t>(m_Blocks.size()); }

private:
    bool NewBlock();

    std::vector<FeatureLineRecord> m_Records;
    std::vector<float*> m_Blocks;
    uint32_t m_uUsed = 0;
    uint32_t m_uCapacity = 0;
    bool m_bInitialized = false;
};

// Read-only view of the feature lines. Every getter answers 0 (or null) for an index out of
// range.
class SplineSet
{
public:
    explicit SplineSet(const TerrainFeaturelineDatabase* database) : m_pDatabase(database) {}

    int32_t GetCount() const;
    int32_t GetPointCount(int32_t index) const;
    int32_t GetFloatsPerPoint(int32_t index) const;
    uint8_t GetKind(int32_t index) const;
    int32_t GetValue(int32_t index) const;
    bool IsContinued(int32_t index) const;
    const float* GetPoints(int32_t index) const;

private:
    const TerrainFeaturelineDatabase* m_pDatabase;
};
} // namespace Engine
