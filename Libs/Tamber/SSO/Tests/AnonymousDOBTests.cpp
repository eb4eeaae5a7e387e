#include "Tamber/API/AnonymousDOB/AnonymousDOB.h"

#include <string>

#include <gtest/gtest.h>

#include "ContentRig.h"
#include "TamberTestSupport.h"

namespace AnonymousDOBTests {

using tamber::AnonymousDOB;

struct DobRig : ContentTest::ContentRig {
    void SetUp() override
    {
        ContentRig::SetUp();
        if (rig == nullptr)
            return;
        EXPECT_EQ(dob.getStatus(), 1);
        add(dob, 0x3, "/dob");
        EXPECT_EQ(dob.getStatus(), 0);
    }
    AnonymousDOB dob;
};

TEST_F(DobRig, OnlyAnAcceptedTrueAnswerIsTrue)
{
    const struct {
        const char* name;
        std::string reply;
        bool accepted;
    } rows[] = {
        {"accepted", ContentTest::reply(R"({"accepted": true})"), true},
        {"refused", ContentTest::reply(R"({"accepted": false})"), false},
        {"missing", ContentTest::reply("{}"), false},
        {"as text", ContentTest::reply(R"({"accepted": "true"})"), false},
        {"http error", R"({"status": 500, "json": {"header": {"code": 0}, "result": {"accepted": true}}})", false},
        {"service error", ContentTest::reply(R"({"accepted": true})", "\"code\": 1000"), false},
        {"not json", R"({"body": "accepted"})", false},
    };
    for (const auto& row : rows) {
        rig->script("\"/dob\": " + row.reply);
        EXPECT_EQ(dob.SetDOB(1001, "1990-04-05"), row.accepted) << row.name;
    }
    EXPECT_EQ(rig->requestCount("/dob"), 7);
    const std::string body = rig->requests().back().body;
    EXPECT_NE(body.find("auths.setDob"), std::string::npos) << body;
    EXPECT_NE(body.find("1990-04-05"), std::string::npos) << "the service gets the date";
    EXPECT_TRUE(TamberTest::logHas("tamber::AnonymousDOB::SetDOB:Message"));
    for (const std::string& line : TamberTest::capturedLines())
        EXPECT_EQ(line.find("1990-04-05"), std::string::npos) << "masked in the log: " << line;
}

} // namespace AnonymousDOBTests
