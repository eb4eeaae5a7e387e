#include "Netlace/FNetMessageFactory.h"
#include "Netlace/NetApplicationMessages.h"
#include "Netlace/NetWire.h"
#include "Netlace/Tests/NetTestSupport.h"

#include <gtest/gtest.h>

namespace ApplicationMessageTests
{
// The application's classes stand here as plain messages of their ids.
template <uint32_t Id> class TestApplicationMessage final : public FNetMessage
{
public:
    TestApplicationMessage() : FNetMessage(Id, 0) {}
    int32_t ToString(char* buffer, uint32_t capacity) const override
    {
        return NetWire::Format(buffer, capacity, "TestApplicationMessage%u(from=%d)", Id, m_iFromPlayerID);
    }
    void Handle(FNetSession*) override {}
    static FNetMessage* Create() { return new TestApplicationMessage(); }
};

// A class registered for id 2 before the table: told apart by its turn.
constexpr int32_t kOtherTurn = 99;
FNetMessage* CreateOtherModStatus()
{
    FNetMessage* message = new TestApplicationMessage<kNetModStatus>();
    message->m_iCommTurn = kOtherTurn;
    return message;
}

const NetApplicationMessageCreators kTestCreators{
    &TestApplicationMessage<kNetGameConfiguration>::Create, &TestApplicationMessage<kNetPlayerInformation>::Create,
    &TestApplicationMessage<kNetModStatus>::Create, &TestApplicationMessage<kNetGameCoreMessage>::Create};

// The application's messages reach the factory through the table it installs, each crosses
// the wire as its header and comes back as its own id; an id that has a class already keeps it,
// and without a complete table nothing is registered.
TEST(ApplicationMessages, TravelThroughTheFactory)
{
    FNetMessageFactory& factory = FNetMessageFactory::CreateInstance();
    const uint32_t ids[] = {kNetGameConfiguration, kNetPlayerInformation, kNetModStatus, kNetGameCoreMessage};
    auto clear = [&] {
        for (uint32_t id : ids)
            FNetMessageFactory::RegisterMessage(factory, nullptr, id);
    };
    clear();
    SetNetApplicationMessageCreators(nullptr);
    EXPECT_FALSE(RegisterNetApplicationMessages());
    NetApplicationMessageCreators incomplete = kTestCreators;
    incomplete.modStatus = nullptr;
    SetNetApplicationMessageCreators(&incomplete);
    EXPECT_FALSE(RegisterNetApplicationMessages());
    for (uint32_t id : ids)
        EXPECT_FALSE(factory.IsRegistered(id)) << id;

    FNetMessageFactory::RegisterMessage(factory, &CreateOtherModStatus, kNetModStatus);
    SetNetApplicationMessageCreators(&kTestCreators);
    ASSERT_TRUE(RegisterNetApplicationMessages());
    EXPECT_EQ(GetNetApplicationMessageCreators(), &kTestCreators);
    EXPECT_EQ(FNetMessageFactory::CreateMessage(kNetModStatus)->m_iCommTurn, kOtherTurn);
    for (uint32_t id : ids)
    {
        std::unique_ptr<FNetMessage> sent = FNetMessageFactory::CreateMessage(id);
        ASSERT_NE(sent, nullptr) << id;
        ASSERT_EQ(sent->m_uiMessageID, id);
        sent->m_iFromPlayerID = 3;
        sent->m_iCommTurn = 17;
        const std::vector<uint8_t> bytes = NetTest::SerializeToBytes(*sent);
        ASSERT_EQ(bytes.size(), kNetMessageHeaderBytes);
        std::unique_ptr<FNetMessage> received = FNetMessage::ReceiveChunk(bytes.data(), bytes.size(), 1, 3);
        ASSERT_NE(received, nullptr) << id;
        EXPECT_EQ(received->m_uiMessageID, id);
        EXPECT_EQ(received->m_iFromPlayerID, 3);
        EXPECT_EQ(received->m_iCommTurn, 17);
    }
    FNetMessage::ClearReassembly();
    SetNetApplicationMessageCreators(nullptr);
    clear();
}
} // namespace ApplicationMessageTests
