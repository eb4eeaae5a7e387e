// The auto-archive type table: hash identity, collisions and the log lines they leave.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "AutoVariable/FAutoArchiveFactory.h"
#include "Platform/Log.h"
#include "Platform/TextHash.h"

namespace
{
// One log line, copied out of the callback's arguments so that tests can look at it after the call
// has returned.
struct CapturedLine
{
    std::u16string m_Name;
    std::string m_Text;
};

std::mutex g_Lock;
std::vector<CapturedLine> g_Lines;

void Capture(const char16_t* name, const void* text, uint32_t length, uint32_t)
{
    std::lock_guard<std::mutex> guard(g_Lock);
    // The text is copied by its length, so no terminator is relied on.
    g_Lines.push_back(CapturedLine{name, std::string(static_cast<const char*>(text), length)});
}

// Redirects log lines to g_Lines for its lifetime. The earlier callback is saved in the
// initializer, before the body installs Capture, and the destructor puts it back even when a
// failed ASSERT leaves the test early.
class LogCapture
{
public:
    LogCapture() : m_pPrevious(EXP_GetLogEventCallback())
    {
        g_Lines.clear();
        EXP_SetLogEventCallback(&Capture);
    }
    ~LogCapture() { EXP_SetLogEventCallback(m_pPrevious); }

private:
    Platform::LogEventCallback m_pPrevious;
};

// These three serve only as distinct function pointers to store and compare; the tests do not call
// them.
void First()
{
}
void Second()
{
}
void Third()
{
}
} // namespace

TEST(FAutoArchiveFactory, FreshTableAndGetOrAddEntry)
{
    FAutoArchiveFactory factory;
    EXPECT_FALSE(factory.IsTypeRegistered(String::BasicT<char>("FUnitState")));
    FAutoArchiveFactory::Entry& entry = factory.GetOrAddEntry(Platform::HashString("FUnitState"));
    EXPECT_EQ(nullptr, entry.m_pfnFirst);
    EXPECT_TRUE(entry.m_Name.IsEmpty());
    // An entry counts as registered as soon as it exists, even with null functions and an empty
    // name.
    EXPECT_TRUE(factory.IsTypeRegistered(String::BasicT<char>("FUnitState")));
    // The same address and a count of one show that the second call found the entry instead of
    // adding another.
    EXPECT_EQ(&entry, &factory.GetOrAddEntry(Platform::HashString("FUnitState")));
    EXPECT_EQ(1u, factory.GetCount());
}

TEST(FAutoArchiveFactory, CollidingNamesShareOneEntry)
{
    // The rest of the test depends on these two names sharing a hash, so it stops here if they do
    // not.
    ASSERT_EQ(0xEAA1139Fu, Platform::HashString("Type222314"));
    ASSERT_EQ(0xEAA1139Fu, Platform::HashString("Type1090000"));

    LogCapture capture;
    FAutoArchiveFactory* factory = new FAutoArchiveFactory();
    factory->RegisterType("Type222314", &First, &Second);
    EXPECT_TRUE(g_Lines.empty());
    EXPECT_TRUE(factory->IsTypeRegistered(String::BasicT<char>("Type1090000"))) << "only the hash is compared";

    factory->RegisterType("Type1090000", &Third, nullptr);
    // Fatal on failure, because the next checks index the first line.
    ASSERT_EQ(1u, g_Lines.size());
    EXPECT_EQ(u"net_message_debug.log", g_Lines[0].m_Name);
    EXPECT_NE(std::string::npos, g_Lines[0].m_Text.find("Type222314"));
    EXPECT_NE(std::string::npos, g_Lines[0].m_Text.find("Type1090000"));
    EXPECT_EQ('[', g_Lines[0].m_Text[0]) << "the line carries the log timestamp";

    const FAutoArchiveFactory::Entry* entry = factory->FindEntry(0xEAA1139Fu);
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(&Third, entry->m_pfnFirst) << "the later registration replaces the functions";
    EXPECT_STREQ("Type1090000", entry->m_Name.c_str());
    EXPECT_EQ(1u, factory->GetCount());

    // The entry now carries the name "Type1090000", yet unregistering the earlier name removes it,
    // since both lead to the same hash.
    factory->UnregisterType("Type222314");
    EXPECT_FALSE(factory->IsTypeRegistered(String::BasicT<char>("Type1090000")));
    // Nothing is left under the hash now, so this call adds the second log line.
    factory->UnregisterType("Type222314");
    EXPECT_EQ(2u, g_Lines.size()) << "unregistering a missing type is logged";
    delete factory; // through the virtual destructor, as the network layer does
}
