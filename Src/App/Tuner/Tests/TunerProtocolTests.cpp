// The remote tools' framing and who may connect: message building, the announced-length
// cap, and the peer policy's table of addresses and tokens.
#include "App/Tuner/TunerMessage.h"
#include "App/Tuner/TunerPeerPolicy.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <string>

namespace TunerProtocolTests
{
// Built with an explicit size, because the header and the fields contain zero bytes that would end
// a plain C string early.
std::string Wire(const TunerMessage& message)
{
    return std::string(reinterpret_cast<const char*>(message.GetWire()), message.GetWireSize());
}

TEST(TunerMessage, BuildsTheWireFormWithTagAndFields)
{
    TunerMessage message;
    message.Reset(5, 16);
    // An empty message is just its 8-byte header: payload length 0, then tag 5, both
    // little-endian.
    EXPECT_EQ(Wire(message), std::string("\0\0\0\0\5\0\0\0", 8));
    message.AppendString("2, a");
    message.AppendBytes("xy", 2);
    message.AppendFormat("%d", 42);
    message.AppendFormat("%s", ""); // empty: nothing
    // AppendString counts its terminator while the other two add none: 5 + 2 + 2 = 9 payload
    // bytes, and 17 with the header.
    EXPECT_EQ(Wire(message), std::string("\x09\0\0\0\5\0\0\0"
                                         "2, a\0xy42",
                                         17));
    // Growing past the first capacity keeps the content and room for a terminator.
    const std::string big(100000, 'b');
    message.Reset(-1, 0);
    message.AppendString(big.c_str());
    EXPECT_EQ(message.GetPayloadLength(), 100001u);
    EXPECT_EQ(message.GetTag(), -1);
    // The 9 extra bytes are the 8-byte header and one byte for a terminator.
    EXPECT_GE(message.GetCapacity(), 100001u + 9u);
    EXPECT_EQ(std::memcmp(message.GetPayload(), big.data(), big.size()), 0);

    uint32_t length = 0;
    int32_t tag = 0;
    // The length is read unsigned and the tag signed: F0 FF FF FF stays a huge length, while FE FF
    // FF FF becomes -2.
    const uint8_t header[8] = {0xF0, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF};
    TunerMessage::ReadHeader(header, length, tag);
    EXPECT_EQ(length, 0xFFFFFFF0u);
    EXPECT_EQ(tag, -2);
}

TEST(TunerMessage, AnnouncedLengthsAboveTheCapAllocateNothing)
{
    // The last two lengths probe for wrap-around: in 32 bits 0xFFFFFFFF + 9 is 8, so a limit
    // tested after such a sum would accept it.
    struct Case
    {
        uint64_t length;
        bool accepted;
    } const cases[] = {
        {0, true},
        {100000, true},
        {TunerMessage::kMaxPayload, true},
        {TunerMessage::kMaxPayload + 1, false},
        {2u * 1024 * 1024, false},
        {0xFFFFFFF0u, false},
        {0xFFFFFFFFu, false},
    };
    for (const Case& c : cases)
    {
        TunerMessage message;
        message.Reset(0, 16);
        EXPECT_EQ(message.ReserveIncoming(c.length), c.accepted) << c.length;
        if (c.accepted)
        {
            EXPECT_GE(message.GetCapacity(), c.length + 9) << c.length;
        }
        else
        {
            // The message began with room for 16 bytes; a capacity still below 1024 shows that the
            // refused length was not reserved.
            EXPECT_LT(message.GetCapacity(), 1024u) << c.length;
        }
    }
}

// Returns host byte order, which is what the policy's methods are given here. Text that does not
// parse leaves 0.0.0.0.
uint32_t Address(const char* text)
{
    in_addr address{};
    inet_pton(AF_INET, text, &address);
    return ntohl(address.s_addr);
}

TEST(TunerPeerPolicy, WithATokenEveryPeerNeedsItAndWithoutOneOnlyLoopbackIsServed)
{
    const std::string token = "0123456789abcdef";
    const TunerPeerPolicy withToken(token);
    // A token this short must behave exactly like no token, which is why it shares the
    // expectations of the policy without one.
    const TunerPeerPolicy shortToken("short");
    const TunerPeerPolicy none;
    struct Case
    {
        const char* address;
        bool loopback;
    } const peers[] = {{"127.0.0.1", true}, {"127.5.5.5", true}, {"10.0.0.5", false}, {"192.168.1.2", false}};
    for (const Case& c : peers)
    {
        EXPECT_EQ(TunerPeerPolicy::IsLoopback(Address(c.address)), c.loopback) << c.address;
        // A configured token is asked of loopback peers too.
        EXPECT_TRUE(withToken.NeedsAuthentication(Address(c.address))) << c.address;
        EXPECT_EQ(none.NeedsAuthentication(Address(c.address)), !c.loopback) << c.address;
        EXPECT_EQ(shortToken.NeedsAuthentication(Address(c.address)), !c.loopback) << c.address;
    }

    struct Bind
    {
        const TunerPeerPolicy* policy;
        const char* requested;
        const char* bound;
        bool explained;
    } const binds[] = {
        {&none, "", "localhost", false},
        {&none, "localhost", "localhost", false},
        {&none, "127.0.0.1", "127.0.0.1", false},
        {&none, "0.0.0.0", "127.0.0.1", true},
        {&shortToken, "0.0.0.0", "127.0.0.1", true},
        {&withToken, "0.0.0.0", "0.0.0.0", false},
        {&withToken, "10.0.0.5", "10.0.0.5", false},
    };
    for (const Bind& b : binds)
    {
        std::string reason;
        EXPECT_EQ(b.policy->BindHost(b.requested, reason), b.bound) << b.requested;
        EXPECT_EQ(!reason.empty(), b.explained) << b.requested;
        if (b.explained)
        {
            EXPECT_NE(reason.find("VLQ6_TUNER_TOKEN"), std::string::npos);
        }
    }

    // The token must match in full: one extra character or a different case in the last letter
    // fails. The final two rows check that a too short token is not accepted even when repeated
    // exactly, and that an empty one does not match a policy without a token.
    struct Auth
    {
        const TunerPeerPolicy* policy;
        std::string payload;
        bool accepted;
    } const auths[] = {
        {&withToken, "AUTH:" + token, true},
        {&withToken, "AUTH:" + token + "x", false},
        {&withToken, "AUTH:0123456789abcdeF", false},
        {&withToken, "AUTH:", false},
        {&withToken, "LSQ:", false},
        {&withToken, "CMD:0:1", false},
        {&shortToken, "AUTH:short", false},
        {&none, "AUTH:", false},
    };
    for (const Auth& a : auths)
        EXPECT_EQ(a.policy->Authenticates(a.payload.data(), a.payload.size()), a.accepted) << a.payload;
}
} // namespace TunerProtocolTests
