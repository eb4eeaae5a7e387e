#include "Tamber/Framework/DeviceFacts.h"

#include <sys/utsname.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Tamber/Framework/Container.h"

// The device facts: the system, its kernel release and an id hashed from the machine and the
// application, never the machine id itself; what the application set stays.
TEST(DeviceFacts, SystemReleaseAndAHashedIdPerApplication)
{
    EXPECT_STREQ(tamber::deviceIdOf("0123456789abcdef0123456789abcdef", "0123456789abcdef0123456789abcde1").c_str(),
                 "d5cd38e7b60047926f30d9a2446d23b517b640e1afd26c500a5b501e047bfbcb");
    EXPECT_FALSE(tamber::deviceIdOf("m", "app-1") == tamber::deviceIdOf("m", "app-2"));

    tamber::Container facts;
    tamber::fillDeviceFacts(facts, "0123456789abcdef0123456789abcde1");
    tamber::string text;
    facts.findString(tamber::staticstring("systemId"), text);
    EXPECT_STREQ(text.c_str(), "Linux");
    utsname system = {};
    ASSERT_EQ(::uname(&system), 0);
    facts.findString(tamber::staticstring("consoleSoftwareVersion"), text);
    EXPECT_STREQ(text.c_str(), system.release);
    if (facts.findString(tamber::staticstring("deviceId"), text) != tamber::Container::end()) {
        EXPECT_EQ(text.size(), 64u);
        std::FILE* file = std::fopen("/etc/machine-id", "r");
        char machine[128] = {};
        if (file != nullptr && std::fgets(machine, sizeof(machine), file) != nullptr) {
            machine[std::strcspn(machine, "\r\n")] = '\0';
            EXPECT_EQ(std::string(text.c_str()).find(machine), std::string::npos);
        }
        if (file != nullptr)
            std::fclose(file);
    }

    tamber::Container mine;
    mine.insertString(tamber::staticstring("systemId"), "Custom");
    tamber::fillDeviceFacts(mine, "x");
    mine.findString(tamber::staticstring("systemId"), text);
    EXPECT_STREQ(text.c_str(), "Custom");
}
