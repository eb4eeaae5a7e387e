#include "OnlineTestSupport.h"

using namespace OnlineTest;

namespace LegalTests
{
using LegalTest = ClientTest;

OmbrelLive::Notification LegalRecord(size_t documents)
{
    OmbrelLive::Notification record = Texts(42, {"Terms", "Please agree", "", "Agree", "", "Disagree", ""});
    for (size_t i = 0; i < documents; ++i)
        record.documents.push_back({"ID" + std::to_string(i), "Doc " + std::to_string(i), "text", 0});
    return record;
}

AppOmbrelLiveClient* ClientWithLegalRequest(size_t documents)
{
    AppOmbrelLiveClient* client = StartAccountClient();
    client->SetLogonStarted(true);
    OmbrelLive::FakeOmbrelLive::Latest()->busyAnswers = -1;
    OmbrelLive::FakeOmbrelLive::Latest()->Queue(LegalRecord(documents));
    client->Update();
    return client;
}

std::vector<std::string> PostedIds(const OmbrelLive::FakeOmbrelLive& fake)
{
    std::vector<std::string> ids;
    const auto* legal = dynamic_cast<const MyZephResultLegalData*>(fake.posted.back().get());
    if (!legal)
        return {"(not a legal answer)"};
    for (uint64_t i = 0; i < legal->GetCount(); ++i)
        ids.push_back(legal->GetDocumentID(i));
    return ids;
}

TEST_F(LegalTest, AcceptingIsAllOrNothingInDocumentOrder)
{
    const struct
    {
        const char* name;
        size_t documents;
        std::vector<std::string> accepted;
        bool result;
        std::vector<std::string> posted;
        const char* logged;
    } cases[] = {
        {"all, in another order",
         3,
         {"ID2", "ID0", "ID1", "unknown"},
         true,
         {"ID0", "ID1", "ID2"},
         "Accepting legal ID: ID2\n"},
        {"one missing",
         3,
         {"ID0", "ID2"},
         true,
         {},
         "AppOmbrelLiveClient::AcceptLegalAgreements: Did not accept legal agreement ID1\n"},
        {"case matters", 1, {"id0"}, true, {}, "Declining legal ID: ID0\n"},
        {"no documents", 0, {}, true, {}, "Responding to legal documents...\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        AppOmbrelLiveClient* client = ClientWithLegalRequest(c.documents);
        EXPECT_EQ(client->AcceptLegalAgreements(c.accepted), c.result);
        EXPECT_EQ(PostedIds(*Fake()), c.posted);
        EXPECT_EQ(LogCount(c.logged), 1u);
        EXPECT_TRUE(client->GetLegalDocuments().empty());
        // One answer per request.
        const size_t posted = Fake()->posted.size();
        EXPECT_FALSE(client->AcceptLegalAgreements(c.accepted));
        EXPECT_FALSE(client->DeclineLegalDocuments());
        EXPECT_EQ(Fake()->posted.size(), posted);
        m_log.reset();
        m_log = std::make_unique<EventsTest::LogCapture>(u"OmbrelLive.log");
    }
}

TEST_F(LegalTest, NoAnswerWithoutAWaitingConnectedBridge)
{
    AppOmbrelLiveClient* client = ClientWithLegalRequest(1);
    Fake()->busyAnswers = 0;
    EXPECT_FALSE(client->AcceptLegalAgreements({"ID0"}));
    Fake()->busyAnswers = -1;
    Fake()->answers["MyZephIsConnected"] = 0;
    EXPECT_FALSE(client->AcceptLegalAgreements({"ID0"}));
    EXPECT_TRUE(Fake()->posted.empty());
    // A failed post keeps the request answered from this side.
    Fake()->answers["MyZephIsConnected"] = 1;
    Fake()->answers["PostNotificationResult"] = 0;
    EXPECT_FALSE(client->AcceptLegalAgreements({"ID0"}));
    EXPECT_EQ(LogCount("PostNotificationResult MyZephResultLegalData failed\n"), 1u);
    EXPECT_TRUE(client->IsLegalResponded());
    EXPECT_FALSE(client->AcceptLegalAgreements({"ID0"}));
}

TEST_F(LegalTest, TheResultHoldsSixteenDistinctIdsAndClosesGapsOnRemoval)
{
    MyZephResultLegalData result;
    for (int i = 0; i < 17; ++i)
        result.AddDocumentID(("D" + std::to_string(i)).c_str());
    result.AddDocumentID("D3");
    EXPECT_EQ(result.GetCount(), 16u);
    EXPECT_FALSE(result.HasDocumentID("D16")) << "the 17th is ignored";
    EXPECT_TRUE(result.HasDocumentID("D3"));
    EXPECT_FALSE(result.HasDocumentID("D")) << "a prefix is not an id";
    result.RemoveDocumentID("D3");
    result.RemoveDocumentID("missing");
    EXPECT_EQ(result.GetCount(), 15u);
    EXPECT_STREQ(result.GetDocumentID(3), "D4");
    EXPECT_STREQ(result.GetDocumentID(14), "D15");
    EXPECT_STREQ(result.GetDocumentID(15), "");
    const std::string longId(300, 'x');
    result.AddDocumentID(longId.c_str());
    EXPECT_EQ(std::string(result.GetDocumentID(15)), longId.substr(0, 255));
}

TEST_F(LegalTest, ATwentyDocumentRequestKeepsSixteen)
{
    AppOmbrelLiveClient* client = ClientWithLegalRequest(20);
    ASSERT_EQ(client->GetLegalDocuments().size(), 16u);
    EXPECT_EQ(client->GetLegalDocuments().back().ID, "ID15");
    EXPECT_EQ(LogCount("OmbrelLiveClient LegalNotify keeps the first 16 documents\n"), 1u);
    EXPECT_EQ(LogCount("* Document ID15: Doc 15\n"), 1u);
    EXPECT_EQ(LogCount("* Document ID16"), 0u);
    std::vector<std::string> all;
    for (int i = 0; i < 16; ++i)
        all.push_back("ID" + std::to_string(i));
    EXPECT_TRUE(client->AcceptLegalAgreements(all));
    EXPECT_EQ(PostedIds(*Fake()), all);
}
} // namespace LegalTests
