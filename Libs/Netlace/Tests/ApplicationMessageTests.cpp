#include "Netlace/FNetMessageFactory.h"
#include "Netlace/NetApplicationMessages.h"
#include "Netlace/Tests/NetTestSupport.h"

#include <gtest/gtest.h>

namespace ApplicationMessageTests
{
// Each application message crosses the wire as its header and comes back as its own id.
TEST(ApplicationMessages, TravelThroughTheFactory)
{
    struct Case
    {
        uint32_t id;
        FNetMessageCreateFn create;
    };
    const Case cases[] = {{kNetGameConfiguration, &CreateNetGameConfiguration},
                          {kNetPlayerInformation, &CreateNetPlayerInformation},
                          {kNetModStatus, &CreateNetModStatus},
                          {kNetGameCoreMessage, &CreateNetGameCoreMessage}};
    FNetMessageFactory& factory = FNetMessageFactory::CreateInstance();
    for (const Case& c : cases)
        FNetMessageFactory::RegisterMessage(factory, c.create, c.id);
    for (const Case& c : cases)
    {
        std::unique_ptr<FNetMessage> sent(c.create());
        ASSERT_EQ(sent->m_uiMessageID, c.id);
        sent->m_iFromPlayerID = 3;
        sent->m_iCommTurn = 17;
        const std::vector<uint8_t> bytes = NetTest::SerializeToBytes(*sent);
        ASSERT_EQ(bytes.size(), kNetMessageHeaderBytes);
        std::unique_ptr<FNetMessage> received = FNetMessage::ReceiveChunk(bytes.data(), bytes.size(), 1, 3);
        ASSERT_NE(received, nullptr) << c.id;
        EXPECT_EQ(received->m_uiMessageID, c.id);
        EXPECT_EQ(received->m_iFromPlayerID, 3);
        EXPECT_EQ(received->m_iCommTurn, 17);
        received->HandleOnce(nullptr);
        char text[64];
        EXPECT_GT(received->ToString(text, sizeof text), 0);
        EXPECT_EQ(received->ToString(text, 4), -1);
    }
    FNetMessage::ClearReassembly();
}
} // namespace ApplicationMessageTests
