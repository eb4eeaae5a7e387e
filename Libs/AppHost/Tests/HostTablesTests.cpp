// Command-line splitting, key tables and language codes.
#include "AppHost/AppHost.h"
#include "AppHost/HostEvent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(CommandLine, SplitsAtBlanksAndQuotes)
{
    struct Case
    {
        std::string text;
        std::vector<std::string> tokens;
    };
    // A token keeps its blanks only if it begins with a quote. A missing closing quote lets the
    // token run to the end, and two quotes with nothing between them still make one empty token,
    // while empty text makes none.
    const Case cases[] = {
        {"-a \"b c\" d", {"-a", "b c", "d"}},
        {"  \t-x\t1  ", {"-x", "1"}},
        {"\"unterminated quote", {"unterminated quote"}},
        {"a\"b c", {"a\"b", "c"}}, // a quote inside a token is part of it
        {"", {}},
        {"\"\"", {""}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The splitter takes a plain char pointer and the case is const, so it works on a copy.
        std::string text = c.text;
        char* tokens[16] = {};
        const int32_t count = AppHost::SplitCommandLine(text.data(), tokens, 16);
        std::vector<std::string> got(tokens, tokens + count);
        EXPECT_EQ(got, c.tokens);
    }
    // 600 tokens are more than the table takes: the count stops at 511, so the last one kept is
    // index 510, which is w510 because the names start at w0.
    std::string many;
    for (int i = 0; i < 600; ++i)
        many += "w" + std::to_string(i) + " ";
    std::vector<char*> tokens(AppHost::kMaxArguments);
    EXPECT_EQ(AppHost::SplitCommandLine(many.data(), tokens.data(), AppHost::kMaxArguments), 511);
    EXPECT_STREQ(tokens[510], "w510");
}

TEST(KeyCodes, VirtualKeyTable)
{
    struct Case
    {
        uint32_t virtualKey;
        int32_t keyCode;
    };
    // Different keys may share a code: 0x3B and 0xBA both give 87, and 0x88, 0x0C and 0x6C all
    // give 125.
    const Case cases[] = {
        {0x5B, 121}, {0x5A, 26},  {0x41, 1},   {0x88, 125}, {0x0C, 125}, {0x6C, 125}, {0x3B, 87},
        {0xBA, 87},  {0xC0, 93},  {0xDF, 93},  {0x0D, 102}, {0x12, 108}, {0x2C, 98},  {0x10, 106},
        {0x60, 37},  {0x6B, 48},  {0x6D, 49},  {0x70, 53},  {0x87, 76},  {0xA4, 111}, {0xA1, 112},
        {0xB3, 164}, {0x0F, 124}, {0x01, 115}, {0x03, 105},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.virtualKey);
        EXPECT_EQ(AppHost::TranslateVirtualKey(c.virtualKey), c.keyCode);
    }
    EXPECT_EQ(AppHost::TranslateVirtualKey(0x130), 27); // only the low 8 bits count
    for (int vk = 0; vk < 256; ++vk)
        EXPECT_NE(AppHost::TranslateVirtualKey(vk), AppHost::KEY_NP_CENTER) << vk;
}

TEST(KeyCodes, PadKeyTable)
{
    struct Case
    {
        uint32_t virtualKey;
        int32_t keyCode;
    };
    // Codes run in blocks of eight, one block per 0x10: 0x5800 to 0x5807 give 126 to 133, and
    // 0x5810 goes on with 134. 0x5808 falls in the gap between blocks and gives 0.
    const Case cases[] = {
        {0x5800, 126}, {0x5807, 133}, {0x5808, 0},   {0x5810, 134}, {0x5817, 141}, {0x5820, 142},
        {0x5827, 149}, {0x5830, 150}, {0x5837, 157}, {0x5838, 0},   {0x57FF, 0},   {0x0041, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppHost::TranslatePadKey(c.virtualKey), c.keyCode) << std::hex << c.virtualKey;
    EXPECT_STREQ(AppHost::GetKeyCodeName(126), "PAD_A");
    EXPECT_STREQ(AppHost::GetKeyCodeName(0), "UNDERSCORE");
    EXPECT_STREQ(AppHost::GetKeyCodeName(164), "MEDIA_PLAY_PAUSE");
    EXPECT_EQ(AppHost::GetKeyCodeName(165), nullptr);
}

TEST(KeyCodes, LanguageCodes)
{
    struct Case
    {
        uint64_t layout;
        int32_t code;
    };
    // Both English layouts give 0, but Chinese goes by the whole identifier: 0x0404 is 8, 0x0804
    // is 9 and 0x0C04 falls to 10. Bits above the low 16 do not matter.
    const Case cases[] = {
        {0x0809, 0}, {0x0409, 0}, {0x0C0A, 1}, {0x040C, 2}, {0x0410, 3},  {0x0407, 4},  {0x0416, 5},
        {0x0411, 6}, {0x0412, 7}, {0x0404, 8}, {0x0804, 9}, {0x0419, 10}, {0x0C04, 10}, {0xF0020409, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppHost::GetLanguageCode(c.layout), c.code) << std::hex << c.layout;

    struct LocaleCase
    {
        const char* locale;
        uint16_t identifier;
    };
    // A language that is not matched falls back to 0x0409. Starting with the right letters is not
    // enough: deu is not taken for de.
    const LocaleCase locales[] = {
        {"de_DE.UTF-8", 0x0407}, {"zh_TW", 0x0404}, {"zh_CN.UTF-8", 0x0804},
        {"ja_JP", 0x0411},       {"C", 0x0409},     {"", 0x0409},
        {"ru_RU", 0x0409},       {"pt_BR", 0x0416}, {"deu", 0x0409},
    };
    for (const LocaleCase& c : locales)
        EXPECT_EQ(AppHost::LanguageIdentifierFromLocale(c.locale), c.identifier) << c.locale;
}
