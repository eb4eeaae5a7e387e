#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Tamber/API/News/News.h"
#include "Tamber/Framework/Container.h"

namespace NewsConfigTests {

using tamber::Container;
using tamber::News;

using Owned = std::unique_ptr<Container, void (*)(Container*)>;
Owned Parse(const std::string& json)
{
    Container* made = Container::fromJsonText(json.c_str());
    EXPECT_NE(made, nullptr) << json;
    return {made != nullptr ? made : Container::create(), &Container::destroy};
}

std::string Config(const std::string& windows, const std::string& channels)
{
    return R"({"onlineTtl": 60, "offlineTtl": 600, "maxItems": 20, )" + windows + R"(, "channelMap": )" + channels +
           "}";
}

const std::string kWindows = R"("cacheFrequency": 300, "lookBackMax": 900, "lookAheadMax": 400)";
const std::string kChannels =
    R"([{"name": "main", "channelId": "c1"}, {"name": "alerts", "channelId": "c2", "options": {"timeSensitive": true, "onlineTtl": 5}}])";

TEST(NewsConfig, ChannelsTakeTheirOptionsOverTheDefaults)
{
    News::Config config;
    ASSERT_EQ(News::parseConfig(*Parse(Config(kWindows, kChannels)), config), 0);
    EXPECT_EQ(config.maxItems, 20);
    EXPECT_EQ(config.cacheFrequency, 300);
    ASSERT_EQ(config.channels.size(), 2u);
    EXPECT_STREQ(config.channels[0].channelId.c_str(), "c1");
    EXPECT_FALSE(config.channels[0].timeSensitive);
    EXPECT_EQ(config.channels[0].onlineTtl, 60);
    EXPECT_EQ(config.channels[0].offlineTtl, 600);
    EXPECT_STREQ(config.channels[1].name.c_str(), "alerts");
    EXPECT_TRUE(config.channels[1].timeSensitive);
    EXPECT_EQ(config.channels[1].onlineTtl, 5);
    EXPECT_EQ(config.channels[1].offlineTtl, 600);
}

TEST(NewsConfig, MalformedConfigurationsKeepThePreviousOne)
{
    const struct {
        const char* name;
        std::string text;
    } rows[] = {
        {"empty channel map", Config(kWindows, "[]")},
        {"channel map an object", Config(kWindows, R"({"a": {"name": "x", "channelId": "y"}})")},
        {"channel without id", Config(kWindows, R"([{"name": "x"}])")},
        {"channel not an object", Config(kWindows, R"([7])")},
        {"id a number", Config(kWindows, R"([{"name": "x", "channelId": 3}])")},
        {"width as text", Config(R"("cacheFrequency": "300", "lookBackMax": 900, "lookAheadMax": 400)", kChannels)},
        {"width a real", Config(R"("cacheFrequency": 300.5, "lookBackMax": 900, "lookAheadMax": 400)", kChannels)},
        {"no look-ahead", Config(R"("cacheFrequency": 300, "lookBackMax": 900)", kChannels)},
        {"width 0", Config(R"("cacheFrequency": 0, "lookBackMax": 900, "lookAheadMax": 400)", kChannels)},
        {"width negative", Config(R"("cacheFrequency": -5, "lookBackMax": 900, "lookAheadMax": 400)", kChannels)},
        {"look-back negative", Config(R"("cacheFrequency": 300, "lookBackMax": -1, "lookAheadMax": 400)", kChannels)},
        {"look-ahead negative", Config(R"("cacheFrequency": 300, "lookBackMax": 9, "lookAheadMax": -400)", kChannels)},
        {"a billion windows",
         Config(R"("cacheFrequency": 1, "lookBackMax": 0, "lookAheadMax": 1000000000)", kChannels)},
        {"1023 windows", Config(R"("cacheFrequency": 1, "lookBackMax": 0, "lookAheadMax": 1023)", kChannels)},
        {"sum overflows",
         Config(R"("cacheFrequency": 9223372036854775807, "lookBackMax": 9223372036854775807, "lookAheadMax": 9)",
                kChannels)},
    };
    for (const auto& row : rows) {
        News::Config config;
        ASSERT_EQ(News::parseConfig(*Parse(Config(kWindows, kChannels)), config), 0);
        EXPECT_EQ(News::parseConfig(*Parse(row.text), config), -102) << row.name;
        EXPECT_EQ(config.cacheFrequency, 300) << row.name;
        EXPECT_EQ(config.channels.size(), 2u) << row.name;
    }
    News::Config config;
    EXPECT_EQ(News::parseConfig(
                  *Parse(Config(R"("cacheFrequency": 1, "lookBackMax": 0, "lookAheadMax": 1022)", kChannels)), config),
              0)
        << "1024 windows are the most";
}

TEST(NewsWindows, StartsAreMultiplesOfTheWidthAroundNow)
{
    News::Config config;
    config.cacheFrequency = 300;
    config.lookBackMax = 600;
    config.lookAheadMax = 400;
    const struct {
        int64_t now;
        int64_t lookBack;
        std::vector<int64_t> starts;
    } rows[] = {
        {1000, 450, {300, 600, 900, 1200}},
        {1000, -5, {900, 1200}},
        {1000, 5000, {300, 600, 900, 1200}},
        {100, 450, {0, 300}},
        {0, 0, {0, 300}},
        {INT64_MAX, 0, {}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(News::windowStarts(config, row.now, row.lookBack), row.starts) << row.now << " - " << row.lookBack;
    config.cacheFrequency = 0;
    EXPECT_TRUE(News::windowStarts(config, 1000, 0).empty()) << "a width of 0 never divides";
}

TEST(NewsTags, StringsLowerCasedAndSortedOthersDropped)
{
    const struct {
        const char* tags;
        std::vector<std::string> expected;
    } rows[] = {
        {R"(["B", "a", 3])", {"a", "b"}},
        {R"([])", {}},
        {R"({"x": "a"})", {}},
        {R"(["Zeta", "alpha", "\u00e9t\u00e9", true])", {"alpha", "zeta", "\u00e9t\u00e9"}},
    };
    for (const auto& row : rows) {
        std::vector<std::string> got;
        for (const tamber::string& tag : News::normaliseTags(Parse(row.tags).get()))
            got.emplace_back(tag.c_str());
        EXPECT_EQ(got, row.expected) << row.tags;
    }
    EXPECT_TRUE(News::normaliseTags(nullptr).empty());
}

} // namespace NewsConfigTests
