/*
 * Checks that the message factory turns each library id into an object with the right id and
 * flags, and that a table keeps one creator per id. The first test uses the shared table, which
 * RegisterAll must fill beforehand; the second uses a table of its own, so its entries do not leak
 * into other tests.
 */
#include "Netlace/FNetMessageFactory.h"
#include "Netlace/FSystemMessages.h"
#include "Netlace/Tests/NetTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace FactoryTests
{
TEST(Factory, EveryLibraryIdCreatesItsClass)
{
    FSystemMessages::RegisterAll();
    const uint32_t ids[] = {1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1011, 1200, 1201,
                            1202, 1203, 1204, 1205, 1206, 1207, 1208, 1209, 1210, 1211, 1212, 1250, 1251,
                            1252, 1253, 1254, 1255, 1256, 1257, 1258, 1259, 1260, 1261, 1262};
    const std::set<uint32_t> noRecord = {1008, 1201, 1202, 1203, 1204, 1205, 1250, 1251, 1252};
    // There are 11 + 13 + 13 = 37 ids. With each one also found below, equal counts rule out a
    // registered id that this list lacks.
    EXPECT_EQ(FSystemMessages::GetCount(), std::size(ids));
    for (const uint32_t id : ids)
    {
        auto message = FNetMessageFactory::CreateMessage(id);
        ASSERT_NE(message, nullptr) << id;
        EXPECT_EQ(message->m_uiMessageID, id);
        EXPECT_TRUE(message->m_bSystem) << id;
        EXPECT_EQ(message->m_uiFlags, 0u);
        ASSERT_NE(FSystemMessages::Find(id), nullptr);
        EXPECT_EQ(message->m_bNoRecord, noRecord.count(id) == 1) << id;
    }
    // 1213 and 1263 come directly after the last ids of their ranges. An unknown id has to give
    // null.
    for (const uint32_t unknown : {1013u, 1213u, 1263u})
        EXPECT_EQ(FNetMessageFactory::CreateMessage(unknown), nullptr) << unknown;
}

FNetMessage* CreateFirst()
{
    return new NetTest::BlobMessage("first");
}
FNetMessage* CreateSecond()
{
    return new NetTest::BlobMessage("second");
}

TEST(Factory, ReRegistrationKeepsTheLaterFunction)
{
    FNetMessageFactory table;
    FNetMessageFactory::RegisterMessage(table, &CreateFirst, 900);
    FNetMessageFactory::RegisterMessage(table, &CreateSecond, 900);
    auto message = FNetMessageFactory::CreateMessage(table, 900);
    ASSERT_NE(message, nullptr);
    // The cast holds because both creators return a BlobMessage; its text tells which of them ran.
    EXPECT_EQ(static_cast<NetTest::BlobMessage&>(*message).m_bytes, "second");
    // InitTable also empties a table already in use, so the id is unknown again.
    table.InitTable();
    EXPECT_EQ(FNetMessageFactory::CreateMessage(table, 900), nullptr);
}
} // namespace FactoryTests
