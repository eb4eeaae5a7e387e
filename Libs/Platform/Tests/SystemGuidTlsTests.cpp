// GUIDs checked with Python's uuid module; thread-local slots on two threads.
#include "Platform/System/Guid.h"
#include "Platform/System/Tls.h"
#include "Platform/Tests/CrashProgram/CommandOutput.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace
{
std::string Hex(const uint8_t* bytes)
{
    std::string text;
    char digits[3];
    for (int i = 0; i < 16; ++i)
    {
        std::snprintf(digits, sizeof(digits), "%02x", bytes[i]);
        text += digits;
    }
    return text;
}

// Python reads the bytes as bytes_le, where the first three fields are little-endian. The version
// digit then sits in byte 7, not in byte 6 as in the big-endian order, so a wrong layout would
// show up as a wrong version.
TEST(SystemGuid, RandomVersionFourInTheWindowsLayout)
{
    uint8_t first[16];
    uint8_t second[16];
    ASSERT_EQ(0, Platform::CreateGuid(first));
    ASSERT_EQ(0, Platform::CreateGuid(second));
    EXPECT_NE(0, std::memcmp(first, second, 16));

    bool ok = false;
    const std::string answer =
        CrashTests::CommandOutput(CrashTests::Python() + " -c \"import uuid; u = uuid.UUID(bytes_le=bytes.fromhex('" +
                                      Hex(first) + "')); print(u.version, u.variant == uuid.RFC_4122)\"",
                                  &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ("4 True\n", answer);
}

TEST(SystemTls, SlotsHoldOneValuePerThread)
{
    uint64_t slot = 0;
    ASSERT_TRUE(Platform::Tls::Alloc(&slot));
    ASSERT_NE(Platform::Tls::kInvalidSlot, slot);
    int mine = 1;
    int theirs = 2;
    EXPECT_EQ(nullptr, Platform::Tls::Get(slot));
    ASSERT_TRUE(Platform::Tls::Set(slot, &mine));

    // Both start with the opposite of the expected result, so the checks after the join pass only
    // if the thread wrote them.
    void* seenBefore = &mine;
    void* seenAfter = nullptr;
    std::thread other([&] {
        seenBefore = Platform::Tls::Get(slot);
        Platform::Tls::Set(slot, &theirs);
        seenAfter = Platform::Tls::Get(slot);
    });
    other.join();
    EXPECT_EQ(nullptr, seenBefore);
    EXPECT_EQ(&theirs, seenAfter);
    EXPECT_EQ(&mine, Platform::Tls::Get(slot));

    // Free overwrites the variable with kInvalidSlot, and later calls with it are refused: Get
    // gives null, Set gives false and a second Free gives -1 again.
    EXPECT_EQ(-1, Platform::Tls::Free(&slot));
    EXPECT_EQ(Platform::Tls::kInvalidSlot, slot);
    EXPECT_EQ(nullptr, Platform::Tls::Get(slot));
    EXPECT_FALSE(Platform::Tls::Set(slot, &mine));
    EXPECT_EQ(-1, Platform::Tls::Free(&slot)) << "freeing twice is harmless";
}
} // namespace
