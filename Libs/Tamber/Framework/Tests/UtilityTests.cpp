// Text utilities: the edge cases, comparison with Python's libraries on seeded inputs, and
// hostile texts in buffers of exactly their size, so a read or write past them is caught.
#include <unistd.h>

#include <cstdio>
#include <random>

#include "Tamber/Framework/StaticString.h"
#include "Tamber/Framework/String.h"
#include "Tamber/Framework/Utility.h"
#include "TamberTestSupport.h"

namespace UtilityTests {

namespace U = tamber::Utility;

std::string Decode(const std::string& text)
{
    std::vector<char> exact(text.begin(), text.end()); // no terminator to lean on
    tamber::string out("stale");
    U::urldecode(exact.data(), exact.size(), out);
    return std::string(out.c_str(), out.size());
}

std::string Encode(const std::string& bytes)
{
    tamber::string out;
    U::urlencode(bytes.data(), bytes.size(), out);
    return std::string(out.c_str(), out.size());
}

std::string Base64(const std::string& bytes)
{
    std::vector<char> out(U::base64EncodedLength(bytes.size()));
    const uint64_t written = U::base64Encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out.data());
    EXPECT_EQ(written, out.size());
    return std::string(out.data(), written - 1);
}

std::string Unbase64(const std::string& text)
{
    std::vector<char> in(text.begin(), text.end());
    in.push_back('\0');
    std::vector<uint8_t> out(U::base64DecodedLength(in.data()));
    const uint64_t decoded = U::base64Decode(in.data(), out.data());
    EXPECT_LT(decoded, out.size());
    EXPECT_EQ(out[decoded], 0);
    return std::string(reinterpret_cast<const char*>(out.data()), decoded);
}

std::string Md5(const std::string& bytes)
{
    tamber::string out;
    U::md5Hex(tamber::string(bytes.data(), bytes.size()), out);
    return out.c_str();
}

TEST(TamberUtility, UrlEdgeCases)
{
    TamberTest::captureLog();
    const std::pair<std::string, std::string> decodes[] = {
        {"a+b%41", "a bA"}, {"%4a", "J"}, {"%4", ""}, {"%", ""}, {"%zz", ""}, {"", ""}, {"%00x", std::string("\0x", 2)},
    };
    for (const auto& [in, out] : decodes)
        EXPECT_EQ(Decode(in), out) << in;
    const auto lines = TamberTest::capturedLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find(":ERR: urldecode: Malformed URL=%4"), std::string::npos) << lines[0];

    EXPECT_EQ(Encode("a b-_.~/"), "a+b-_.~%2F");
    EXPECT_EQ(Encode("\xC3"), "%C3");
    EXPECT_STREQ(tamber::staticstring("x y").urlEncode().c_str(), "x+y");
    EXPECT_STREQ(tamber::string("1/2").urlEncode().c_str(), "1%2F2");
}

TEST(TamberUtility, Base64HexAndComparisonEdgeCases)
{
    EXPECT_EQ(Base64("abc"), "YWJj");
    EXPECT_EQ(Base64("a"), "YQ==");
    EXPECT_EQ(Base64("ab"), "YWI=");
    EXPECT_EQ(U::base64EncodedLength(3), 5u);
    EXPECT_EQ(Unbase64("YW JjZA"), "a"); // stops at the blank
    EXPECT_EQ(Unbase64("YWJjZA=="), "abcd");
    EXPECT_EQ(Unbase64("Y"), "");
    EXPECT_EQ(U::base64DecodedLength("YWJjZA=="), 7u);

    EXPECT_EQ(Md5(""), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(Md5("abc"), "900150983CD24FB0D6963F7D28E17F72");

    EXPECT_EQ(U::compareNoCase("TRUE", "true", 4), 0);
    EXPECT_EQ(U::compareNoCase("true", "true", 10), 0);
    EXPECT_NE(U::compareNoCase("true", "trueX", 5), 0);
    EXPECT_LT(U::compareNoCase("abc", "abd", 3), 0);

    int value = -7;
    EXPECT_TRUE(U::hexPairToInt('F', 'f', value));
    EXPECT_EQ(value, 255);
    value = -7;
    EXPECT_FALSE(U::hexPairToInt('g', '0', value));
    EXPECT_FALSE(U::hexPairToInt('a', '\0', value)); // a pair cut by the end of a text
    EXPECT_EQ(value, -7);
    EXPECT_TRUE(U::isHexString("0123456789abcdef"));
    EXPECT_TRUE(U::isHexString("abc")); // odd length is still hex digits
    EXPECT_FALSE(U::isHexString("ABC"));
    EXPECT_FALSE(U::isHexString(tamber::string("ab\0cd", 5)));
}

// Python's results for the same inputs (Tests/Fixtures/encoding_oracle.py).
std::vector<std::string> AskPython(const std::vector<std::pair<std::string, std::string>>& requests)
{
    // Named by the process: test binaries of other trees may run at the same time.
    const std::string folder = ::testing::TempDir();
    const std::string pid = std::to_string(::getpid());
    const std::string in = folder + "/tamber_oracle_in_" + pid + ".txt";
    const std::string out = folder + "/tamber_oracle_out_" + pid + ".txt";
    {
        std::ofstream file(in);
        for (const auto& [op, data] : requests) {
            file << op << ' ';
            for (unsigned char c : data)
                file << "0123456789abcdef"[c >> 4] << "0123456789abcdef"[c & 15];
            file << '\n';
        }
    }
    std::string script = __FILE__;
    script = script.substr(0, script.rfind('/')) + "/Fixtures/encoding_oracle.py";
    const std::string command = "python3 '" + script + "' '" + in + "' '" + out + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<std::string> answers;
    std::ifstream file(out);
    for (std::string line; std::getline(file, line);) {
        std::string bytes;
        for (size_t i = 0; i + 1 < line.size(); i += 2)
            bytes += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
        answers.push_back(bytes);
    }
    std::remove(in.c_str());
    std::remove(out.c_str());
    EXPECT_EQ(answers.size(), requests.size());
    answers.resize(requests.size());
    return answers;
}

// Seeded inputs: raw bytes, and texts rich in what the decoders look at.
std::vector<std::string> SeededTexts(uint32_t seed, const std::string& alphabet)
{
    std::mt19937 random(seed);
    std::vector<std::string> texts;
    for (int i = 0; i < 1000; ++i) {
        std::string text(random() % 24, '\0');
        for (char& c : text)
            c = alphabet.empty() ? static_cast<char>(random() & 0xFF) : alphabet[random() % alphabet.size()];
        texts.push_back(text);
    }
    return texts;
}

bool HasMalformedPercent(const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '%' && (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
                               !std::isxdigit(static_cast<unsigned char>(text[i + 2]))))
            return true;
    return false;
}

TEST(TamberUtility, AgreesWithPythonOnSeededInputs)
{
    const std::vector<std::string> bytes = SeededTexts(232, "");
    const std::vector<std::string> percents = SeededTexts(233, std::string("%%%+09afAFgz \x80\xff", 16));
    const std::vector<std::string> alphabet = SeededTexts(234, "ABYZabyz09+/=  \n-_");
    std::vector<std::pair<std::string, std::string>> requests;
    for (const std::string& b : bytes) {
        requests.emplace_back("quote", b);
        requests.emplace_back("b64enc", b);
        requests.emplace_back("md5", b);
    }
    for (const std::string& p : percents)
        requests.emplace_back("unquote", p);
    for (const std::string& a : alphabet)
        requests.emplace_back("b64dec", a);
    const std::vector<std::string> answers = AskPython(requests);
    size_t malformed = 0;
    for (size_t i = 0; i < requests.size(); ++i) {
        const auto& [op, data] = requests[i];
        std::string ours;
        if (op == "quote")
            ours = Encode(data);
        else if (op == "b64enc")
            ours = Base64(data);
        else if (op == "md5")
            ours = Md5(data);
        else if (op == "b64dec")
            ours = Unbase64(data);
        else if (HasMalformedPercent(data)) {
            // The one difference: Python keeps a '%' without two hex digits after it as
            // text; the SDK refuses the whole input.
            ++malformed;
            EXPECT_EQ(Decode(data), "");
            continue;
        } else
            ours = Decode(data);
        EXPECT_EQ(ours, answers[i]) << op << " #" << i;
    }
    EXPECT_GT(malformed, 100u);
    EXPECT_LT(malformed, 1000u);
}

TEST(TamberUtility, HostileTextsNeverReachPastTheirBuffers)
{
    const std::string mib(1 << 20, 'A');
    std::string manyPercents;
    for (int i = 0; i < (1 << 20); ++i)
        manyPercents += "%41";
    const std::string bigBase64 = Base64(std::string(3 << 20, '\x5A'));
    ASSERT_EQ(bigBase64.size(), 4u << 20);
    struct UrlCase {
        std::string text;
        std::string decoded;
    };
    const UrlCase urls[] = {
        {"abc%", ""}, {"abc%4", ""}, {"%G1", ""}, {"%1G", ""}, {"\x80\xff+", "\x80\xff "}, {manyPercents, mib},
    };
    for (const UrlCase& c : urls)
        EXPECT_TRUE(Decode(c.text) == c.decoded) << c.text.substr(0, 16);
    struct Base64Case {
        std::string text;
        std::string decoded;
    };
    const Base64Case texts[] = {
        {"YWJ", "ab"},
        {"YW", "a"},
        {"YWJjZ", "abc"},
        {"YQ==YWJj", "a"},
        {"==YQ", ""},
        {"\x80YQ", ""},
        {bigBase64, std::string(3 << 20, '\x5A')},
    };
    for (const Base64Case& c : texts)
        EXPECT_TRUE(Unbase64(c.text) == c.decoded) << c.text.substr(0, 16);
    // Seeded byte strings through every decoder: only the bounds are checked here.
    for (const std::string& text : SeededTexts(235, "")) {
        Decode(text);
        Unbase64(text);
        Encode(text);
    }
}

} // namespace UtilityTests
