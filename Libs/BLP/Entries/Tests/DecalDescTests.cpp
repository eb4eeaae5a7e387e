#include "BLP/Entries/DecalDesc.h"

#include "Serialization/Reflection/TypeInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace DecalDescTests
{
TEST(DecalDesc, TypeInformationIsBuiltOnceForRacingThreads)
{
    const Reflection::TypeInfo* seen[4] = {};
    std::vector<std::thread> threads;
    for (const Reflection::TypeInfo*& slot : seen)
        threads.emplace_back([&slot] { slot = DecalDesc::DescribeFields(); });
    for (std::thread& thread : threads)
        thread.join();
    for (const Reflection::TypeInfo* info : seen)
        EXPECT_EQ(info, seen[0]);
    ASSERT_NE(seen[0], nullptr);
    EXPECT_EQ(DecalDesc::DescribeFields(), seen[0]);
    EXPECT_STREQ(DecalDesc::GetTypeName(), "DecalDesc");
    EXPECT_EQ(seen[0]->size, 84u);

    // The four big-data flags are the last four bytes, in this order.
    const char* const flags[] = {"bBaseColorIsBigData", "bHeightmapIsBigData", "bSpecIsBigData", "bFOWColorIsBigData"};
    for (uint32_t i = 0; i < 4; ++i)
    {
        const Reflection::FieldInfo* field = seen[0]->FindField(String::Global(flags[i]));
        ASSERT_NE(field, nullptr) << flags[i];
        EXPECT_EQ(field->offset, 80u + i) << flags[i];
    }
}

TEST(DecalDesc, AnEightyFourByteRecordReadsAsItIsStored)
{
    // A record as a package stores it: every texture in the big-data file.
    uint8_t record[84] = {};
    const uint32_t words[] = {3, 1, 4, 0x5, 0};
    std::memcpy(record, words, sizeof words);
    const uint32_t textures[4] = {10, 11, 12, 13};
    std::memcpy(record + 64, textures, sizeof textures);
    std::memset(record + 80, 1, 4);
    DecalDesc decal;
    static_assert(sizeof decal == sizeof record);
    std::memcpy(&decal, record, sizeof record);
    EXPECT_EQ(decal.nModelIndex, 3u);
    EXPECT_EQ(decal.nStateVisibilityMask, 5u);
    EXPECT_EQ(decal.nFOWColorTexIndex, 13u);
    EXPECT_TRUE(decal.bBaseColorIsBigData && decal.bHeightmapIsBigData && decal.bSpecIsBigData &&
                decal.bFOWColorIsBigData);
}
} // namespace DecalDescTests
