/*
 * Checks that an attributes handle fills and destroys its bag, and that the debug sink appends
 * texts to its log as given.
 */
#include "OnlineTestSupport.h"

#include "App/Online/Attributes.h"
#include "App/Online/DebugSink.h"

using namespace OnlineTest;

namespace AttributesAndSinkTests
{
TEST(AttributesTest, TheHandleOwnsOneBagAndAddsEachKind)
{
    EXPECT_EQ(OmbrelLive::Attributes::Create().Get(), 0u);
    EXPECT_EQ(OmbrelLive::Attributes::Create("Name", "text").Bag()->Find("Name")->text, "text");
    EXPECT_EQ(OmbrelLive::Attributes::Create("Turn", int64_t(-3)).Bag()->Find("Turn")->int64, -3);

    OmbrelLive::Attributes bag = OmbrelLive::Attributes::Create();
    // The explicit 64-bit maximum shows that the unsigned kind keeps its full range. The last add
    // has an empty name and is refused, which leaves four entries.
    bag.AddString("A", "a").AddInteger("B", -1).AddUInt64("C", ~0ull).AddFloat("D", 1.5f).AddString("", "refused");
    // Must stop the test on failure, as the loop below indexes four entries.
    ASSERT_EQ(bag.Get(), 4u);
    // String, integer, unsigned and float, in the order they were added.
    const int32_t kinds[] = {1, 2, 3, 4};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(bag.Bag()->All()[i].kind, kinds[i]);
    bag.Destroy();
    EXPECT_EQ(bag.Get(), 0u);
    EXPECT_EQ(bag.Bag(), nullptr);
    bag.AddString("E", "after").Destroy(); // nothing to add to, nothing to destroy
}

TEST(DebugSinkTest, AppendsTextsUnchangedAndIgnoresEmptyOnes)
{
    EventsTest::LogCapture log(u"OmbrelLive.log");
    DebugSink sink(2);
    EXPECT_EQ(sink.GetLevel(), 2);
    sink.Write("first line\n");
    sink.Write("");
    sink.Write(nullptr);
    sink.Write("no line feed");
    // The second text stays without a line feed: the sink adds none.
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"first line\n", "no line feed"}));
    // SetLevel returns the level it replaces.
    EXPECT_EQ(sink.SetLevel(3), 2);
    EXPECT_EQ(sink.GetLevel(), 3);
}
} // namespace AttributesAndSinkTests
