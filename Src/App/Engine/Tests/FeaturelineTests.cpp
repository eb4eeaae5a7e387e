#include "App/Engine/TerrainFeaturelineDatabase.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <random>
#include <vector>

namespace
{
using Engine::FeatureLineRecord;
using Engine::SplineSet;
using Engine::TerrainFeaturelineDatabase;

// Point i of a line: x = i, y = -i, the rest 100 + i.
std::vector<float> LinePoint(int32_t i, int32_t floats)
{
    std::vector<float> p(static_cast<size_t>(floats), 100.0f + static_cast<float>(i));
    p[0] = static_cast<float>(i);
    p[1] = -static_cast<float>(i);
    return p;
}

void AddLine(TerrainFeaturelineDatabase& db, uint8_t kind, int32_t value, int32_t points)
{
    const int32_t f = TerrainFeaturelineDatabase::FloatsPerPoint(kind);
    db.BeginLine(kind, value);
    for (int32_t i = 0; i < points; ++i)
        db.AddPoint(LinePoint(i, f).data(), f);
}

TEST(TerrainFeatureline, LongLinesAreCutWithRepeatedPoints)
{
    struct Case
    {
        uint8_t kind;
        int32_t secondCount;
        int32_t firstOfSecond; // index of the original point the second record starts with
    };
    const Case cases[] = {
        {0, 3 + 44, 253}, // repeats the last three points of the first record
        {2, 3 + 44, 253},
        {3, 44, 256}, // kinds 3 and 4 repeat nothing
        {4, 44, 256},
    };
    for (const Case& c : cases)
    {
        TerrainFeaturelineDatabase db;
        ASSERT_TRUE(db.Initialize(0x100000));
        AddLine(db, c.kind, 77, 300);
        const SplineSet lines(&db);
        ASSERT_EQ(lines.GetCount(), 2) << int(c.kind);
        EXPECT_EQ(lines.GetPointCount(0), 256);
        EXPECT_TRUE(lines.IsContinued(0));
        EXPECT_EQ(lines.GetPointCount(1), c.secondCount);
        EXPECT_FALSE(lines.IsContinued(1));
        EXPECT_EQ(lines.GetValue(1), 77);
        EXPECT_EQ(lines.GetKind(1), c.kind);
        const int32_t f = lines.GetFloatsPerPoint(1);
        EXPECT_EQ(f, TerrainFeaturelineDatabase::FloatsPerPoint(c.kind));
        const float* second = lines.GetPoints(1);
        for (int32_t i = 0; i < c.secondCount; ++i)
        {
            const std::vector<float> expected = LinePoint(c.firstOfSecond + i, f);
            for (int32_t k = 0; k < f; ++k)
                ASSERT_EQ(second[i * f + k], expected[static_cast<size_t>(k)]) << int(c.kind) << " point " << i;
        }
    }
}

TEST(TerrainFeatureline, BoundsBlocksAndRefusals)
{
    TerrainFeaturelineDatabase db;
    EXPECT_FALSE(db.Initialize(79)) << "below 16 points of the widest kind";
    ASSERT_TRUE(db.Initialize(100));

    const float point[2] = {2.0f, -1.0f};
    db.BeginLine(1, 5);
    db.AddPoint(point, 2);
    db.AddPoint(point, 4); // not the line's layout: ignored
    db.BeginLine(0, 6);    // an empty record
    db.BeginLine(9, 7);    // a kind without data takes no points
    db.AddPoint(point, 0);
    const SplineSet lines(&db);
    ASSERT_EQ(lines.GetCount(), 3);
    const FeatureLineRecord* one = db.GetRecord(0);
    EXPECT_EQ(one->count, 1);
    EXPECT_EQ(one->minX, 2.0f);
    EXPECT_EQ(one->maxX, 2.0f);
    EXPECT_EQ(one->minY, -1.0f);
    EXPECT_EQ(one->maxY, -1.0f);
    const FeatureLineRecord* empty = db.GetRecord(1);
    EXPECT_EQ(empty->minX, FLT_MAX);
    EXPECT_EQ(empty->minY, FLT_MAX);
    EXPECT_EQ(empty->maxX, -FLT_MAX);
    EXPECT_EQ(empty->maxY, -FLT_MAX);
    EXPECT_EQ(lines.GetPointCount(2), 0);
    EXPECT_EQ(TerrainFeaturelineDatabase::FloatsPerPoint(7), 0);
    EXPECT_EQ(TerrainFeaturelineDatabase::FloatsPerPoint(-1), 0);
    EXPECT_EQ(lines.GetPointCount(3), 0);
    EXPECT_EQ(lines.GetPoints(-1), nullptr);

    // 2 floats used of 100; a 2-float line of 10 points fits (32 + 2 < 100), after it a
    // 5-float line would not (80 + 22 >= 100) and starts a new block.
    AddLine(db, 0, 8, 10);
    EXPECT_EQ(db.GetRecord(3)->block, 0);
    db.BeginLine(2, 9);
    EXPECT_EQ(db.GetRecord(4)->block, 1);
    EXPECT_EQ(db.GetRecord(4)->start, 0);

    // Nothing before a line begins, and nothing after Clear.
    TerrainFeaturelineDatabase fresh;
    ASSERT_TRUE(fresh.Initialize(100));
    fresh.AddPoint(point, 2);
    EXPECT_EQ(fresh.GetRecordCount(), 0);
    db.Clear();
    EXPECT_EQ(SplineSet(&db).GetCount(), 0);
}

// A block of 1,000 floats (not a multiple of 5) filled with lines of every kind and random
// lengths: every record stays inside its block, and continued lines repeat their tails.
TEST(TerrainFeatureline, RandomLinesStayInsideTheirBlocks)
{
    constexpr uint32_t kCapacity = 1000;
    TerrainFeaturelineDatabase db;
    ASSERT_TRUE(db.Initialize(kCapacity));

    // First the case that used to overflow: a 5-float line at 898 floats reaches 998 after
    // 20 points, leaving 2 floats for the 21st.
    AddLine(db, 3, 0, 224); // 896 floats
    AddLine(db, 0, 0, 1);   // 898
    AddLine(db, 2, 0, 30);
    ASSERT_EQ(db.GetRecordCount(), 4);
    EXPECT_EQ(db.GetRecord(2)->start, 898);
    EXPECT_EQ(db.GetRecord(2)->count, 20);
    EXPECT_TRUE(db.GetRecord(2)->continued);
    EXPECT_EQ(db.GetRecord(3)->block, 1);
    EXPECT_EQ(db.GetRecord(3)->count, 3 + 10);
    std::mt19937 random(12345);
    for (int line = 0; line < 300; ++line)
    {
        const uint8_t kind = static_cast<uint8_t>(random() % 5);
        AddLine(db, kind, line, 1 + static_cast<int32_t>(random() % 400));
    }
    int32_t total = 0;
    for (int32_t i = 0; i < db.GetRecordCount(); ++i)
    {
        const FeatureLineRecord* r = db.GetRecord(i);
        ASSERT_GE(r->start, 0);
        ASSERT_LE(static_cast<int64_t>(r->start) + static_cast<int64_t>(r->count) * r->floatsPerPoint,
                  static_cast<int64_t>(kCapacity))
            << "record " << i;
        ASSERT_LE(r->count, 256);
        total += r->count;
        if (r->continued && r->kind != 3 && r->kind != 4)
        {
            const FeatureLineRecord* next = db.GetRecord(i + 1);
            ASSERT_NE(next, nullptr);
            ASSERT_GE(next->count, 3);
            const float* tail = db.GetPoints(i) + (r->count - 3) * r->floatsPerPoint;
            const float* head = db.GetPoints(i + 1);
            for (int32_t k = 0; k < 3 * r->floatsPerPoint; ++k)
                ASSERT_EQ(tail[k], head[k]) << "record " << i;
        }
    }
    EXPECT_GT(total, 50000);
}
} // namespace
