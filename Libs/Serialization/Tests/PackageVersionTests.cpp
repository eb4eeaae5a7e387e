// Packages of an older build: written by the independent Python writer with its own stored
// layouts, loaded here by matching types and fields by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "PackageTestSupport.h"

using namespace Serialization;

namespace PkgOld
{
// Stored as Calm 10, Angry 20, Sleepy 30.
enum class Mood : int32_t
{
    Calm = 0,
    Angry = 1,
    Sleepy = 2
};

struct Item
{
    int32_t weight = 0;
    String::Global label{""};
};

// Every field sits elsewhere than in the stored layout; the stored "obsolete" is gone.
struct Record
{
    PkgTest::Handle first;
    Mood mood = Mood::Calm;
    String::Global title{""};
    ptr64<Item> item;
    Types::Vector<Item, Serialization::PackageVectorPolicy> items;
    PkgTest::Handle second;
    int32_t count = 0;
};
} // namespace PkgOld

AUREVANT_REFLECT_ENUM(PkgOld::Mood, {0, "PkgOld::Calm"}, {1, "PkgOld::Angry"}, {2, "PkgOld::Sleepy"})
AUREVANT_REFLECT(PkgOld::Item, void, AUREVANT_FIELD(weight) AUREVANT_FIELD(label))
AUREVANT_REFLECT(PkgOld::Record, void,
                 AUREVANT_FIELD(first) AUREVANT_FIELD(mood) AUREVANT_FIELD(title) AUREVANT_FIELD(item)
                     AUREVANT_FIELD(items) AUREVANT_FIELD(second) AUREVANT_FIELD(count))

namespace
{
// Runs the Python writer for one of its samples and returns the bytes.
std::vector<uint8_t> PythonSample(const char* sample)
{
    char path[] = "/tmp/aurevant-sample-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return {};
    close(fd);
    std::string output;
    const int code = PkgTest::RunPackageTool(std::string("write ") + sample + " " + path, output);
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    unlink(path);
    EXPECT_EQ(code, 0) << output;
    return bytes;
}

struct Samples
{
    std::vector<uint8_t> older, added;
};

const Samples& GetSamples()
{
    static const Samples s_samples = [] {
        Samples s;
        s.older = PythonSample("older-layout");
        s.added = PythonSample("added-field");
        return s;
    }();
    return s_samples;
}
} // namespace

TEST(PackageVersion, OlderLayoutLoadsByName)
{
    PkgTest::RegisterHandle();
    GetTypeInfo<PkgOld::Record>();
    const std::vector<uint8_t>& bytes = GetSamples().older;
    ASSERT_FALSE(bytes.empty());
    PkgTest::Load load;
    ASSERT_TRUE(load.From(bytes, GetTypeInfo<PkgOld::Record>())) << GetLastLoadError();
    const PkgOld::Record& r = *load.Root<PkgOld::Record>();
    EXPECT_EQ(r.count, 17);
    EXPECT_EQ(r.title, String::Global("older record"));
    EXPECT_EQ(r.mood, PkgOld::Mood::Sleepy); // stored 30 is Sleepy, 2 in this build
    ASSERT_NE(r.item.Get(), nullptr);
    EXPECT_EQ(r.item->weight, 99);
    EXPECT_EQ(r.item->label, String::Global("alpha"));
    ASSERT_EQ(r.items.Size(), 3u);
    EXPECT_EQ(r.items[0].weight, 1);
    EXPECT_EQ(r.items[1].label, String::Global("beta"));
    EXPECT_EQ(r.items[2].weight, 3);
    EXPECT_EQ(r.items[2].label, String::Global(""));
    EXPECT_EQ(r.items[0].label.m_sz, r.item->label.m_sz); // one stored text, one interned pointer
    EXPECT_EQ(r.first.id, 5011u);
    EXPECT_EQ(r.second.id, 5022u);
}

TEST(PackageVersion, FieldAddedSinceFailsTheLoad)
{
    PkgTest::RegisterHandle();
    GetTypeInfo<PkgOld::Record>();
    const std::vector<uint8_t>& bytes = GetSamples().added;
    ASSERT_FALSE(bytes.empty());
    PkgTest::Load load;
    EXPECT_FALSE(load.From(bytes, GetTypeInfo<PkgOld::Record>()));
    EXPECT_NE(std::string(GetLastLoadError()).find("missing from the stored layout"), std::string::npos)
        << GetLastLoadError();
}

TEST(PackageVersion, RenumberedEnumWithoutTheStoredNameFails)
{
    // The stored Sleepy becomes a name this build lacks: the value cannot be translated.
    std::vector<uint8_t> bytes = GetSamples().older;
    ASSERT_FALSE(bytes.empty());
    const std::string from = "PkgOld::Sleepy", to = "PkgOld::Sleepx";
    auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    ASSERT_NE(at, bytes.end());
    std::copy(to.begin(), to.end(), at);
    PkgTest::RegisterHandle();
    PkgTest::Load load;
    EXPECT_FALSE(load.From(bytes, GetTypeInfo<PkgOld::Record>()));
    EXPECT_NE(std::string(GetLastLoadError()).find("enum"), std::string::npos) << GetLastLoadError();
}
