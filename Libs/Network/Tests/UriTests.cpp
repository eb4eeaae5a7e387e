#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Network/Uri.h"
#include "PeerProcess.h"

using Network::Uri;
using NetworkTests::PeerProcess;

namespace
{

std::string Str(const String::Basic& s)
{
    return std::string(s.c_str(), s.Length());
}

// Well-formed URIs on which we must agree with Python's urllib.parse.urlsplit.
const std::vector<std::string> kWellFormed = {
    "tcp://user:pw@host.example:4318/a/b?x=1#top",
    "http://example.com",
    "http://example.com/",
    "https://h:8443/p/q.html?a=b&c=d",
    "ftp://anon@files.example/pub/",
    "tcp://127.0.0.1:65535",
    "tcp://10.0.0.1:0/x",
    "http://h/a@b/c",
    "http://h:80/#frag",
    "http://h?q=1",
    "mailto://u@mail.example",
    "tuner://tool:secret@127.0.0.1:4318/session/1?mode=live&x=%20#end",
};

TEST(Uri, AgreesWithPythonUrlsplitOnWellFormedUris)
{
    std::string arguments = "urls";
    for (const std::string& text : kWellFormed)
        arguments += " '" + text + "'";
    PeerProcess python(arguments);
    for (const std::string& text : kWellFormed)
    {
        SCOPED_TRACE(text);
        const std::string line = python.ReadLine();
        ASSERT_FALSE(line.empty()) << "python3 gave no answer";
        std::vector<std::string> expected;
        size_t start = 0;
        for (size_t bar; (bar = line.find('|', start)) != std::string::npos; start = bar + 1)
            expected.push_back(line.substr(start, bar - start));
        expected.push_back(line.substr(start));
        ASSERT_EQ(expected.size(), 8u);

        const Uri uri(text.c_str());
        EXPECT_TRUE(uri.HasValidPort());
        EXPECT_EQ(Str(uri.m_Scheme), expected[0]);
        EXPECT_EQ(Str(uri.m_User), expected[1]);
        EXPECT_EQ(Str(uri.m_Password), expected[2]);
        EXPECT_EQ(Str(uri.m_Host), expected[3]);
        if (!expected[4].empty()) // Python has no per-scheme default ports
        {
            EXPECT_EQ(std::to_string(uri.m_uiPort), expected[4]);
        }
        EXPECT_EQ(Str(uri.m_Path), expected[5]);
        EXPECT_EQ(Str(uri.m_Query), expected[6]);
        EXPECT_EQ(Str(uri.m_Fragment), expected[7]);
        EXPECT_EQ(Str(uri.m_Full), text); // each of them rebuilds to itself
    }
}

// Where we differ from urlsplit on purpose: a default scheme, spaces escaped, '\' read as
// '/', and default ports by scheme.
TEST(Uri, LenientFormsAndDefaultPorts)
{
    struct Case
    {
        const char* text;
        const char* scheme;
        const char* host;
        const char* service;
        uint16_t port;
        const char* path;
        const char* full;
    };
    const Case cases[] = {
        {":4318", "http", "", "4318", 4318, "", "http://:4318"},
        {"hostname", "http", "hostname", "", 80, "", "http://hostname"},
        {"h:65535", "http", "h", "65535", 65535, "", "http://h:65535"},
        {"HTTPS://h/x", "HTTPS", "h", "", 443, "/x", "HTTPS://h/x"},
        {"telnet://h", "telnet", "h", "", 23, "", "telnet://h"},
        {"nntp://h", "nntp", "h", "", 119, "", "nntp://h"},
        {"tcp://h", "tcp", "h", "", 0, "", "tcp://h"},
        {"http://my host/a b", "http", "my%20host", "", 80, "/a%20b", "http://my%20host/a%20b"},
        {"tcp:\\\\h:7\\a\\b", "tcp", "h", "7", 7, "/a/b", "tcp://h:7/a/b"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const Uri uri(c.text);
        EXPECT_TRUE(uri.HasValidPort());
        EXPECT_EQ(Str(uri.m_Scheme), c.scheme);
        EXPECT_EQ(Str(uri.m_Host), c.host);
        EXPECT_EQ(Str(uri.m_Service), c.service);
        EXPECT_EQ(uri.m_uiPort, c.port);
        EXPECT_EQ(Str(uri.m_Path), c.path);
        EXPECT_EQ(Str(uri.m_Full), c.full);
    }
}

TEST(Uri, ServicesOutsideZeroTo65535AreInvalid)
{
    for (const char* text : {"h:70000", "h:12x", "h:-1", "h:+80", "h: 80", "h:655350", "tcp://h:99999/x"})
        EXPECT_FALSE(Uri(text).HasValidPort()) << text;
    EXPECT_TRUE(Uri("h:0").HasValidPort());
    EXPECT_TRUE(Uri("h:00080").HasValidPort());
    EXPECT_EQ(Uri("h:00080").m_uiPort, 80);
}

TEST(Uri, SurvivesRandomAndTruncatedText)
{
    std::mt19937 random(12345);
    const std::string alphabet = ":/\\@?#% abcXYZ0123456789.\xC3\xA9\x01\xFF";
    for (int i = 0; i < 2000; ++i)
    {
        std::string text(random() % 40, ' ');
        for (char& c : text)
            c = alphabet[random() % alphabet.size()];
        Uri uri(text.c_str());
        EXPECT_GE(uri.m_Full.Length(), 3u); // at least "://"
    }
    for (const std::string& text : kWellFormed)
        for (size_t n = 0; n <= text.size(); ++n)
            Uri(text.substr(0, n).c_str());
    Uri empty(nullptr);
    EXPECT_EQ(Str(empty.m_Full), "http://");
}

} // namespace
