#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "TamberTestSupport.h"
#include "Tamber/CInterface/TamberC.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/ContainerJson.h"
#include "Tamber/Framework/JsonBenchmark.h"
#include "Tamber/Framework/Logger.h"

namespace {

using tamber::Container;
using tamber::staticstring;

std::string Compact(Container& container, bool raw = false)
{
    tamber::string out;
    container.toJson(out, false, raw);
    return out.c_str();
}

std::string Pretty(Container& container)
{
    tamber::string out;
    container.toJson(out, true, false);
    return out.c_str();
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string TempPath(const char* name)
{
    return ::testing::TempDir() + "/tamber_json_" + std::to_string(::getpid()) + "_" + name;
}

// A response as the services send them, about 2 KB.
std::string RealisticResponse()
{
    std::string text =
        R"({"header":{"code":0,"detailedCode":0,"isWarning":false,"debugMessage":"ok \"quoted\" \\ path"},)"
        R"("result":{"player":{"id":"0123456789abcdef0123456789abcdef","alias":"Ren\u00e9","level":12,)"
        R"("ratio":0.75,"tags":["a","b",null,"c"]},"items":[)";
    for (int i = 0; i < 24; ++i)
        text += (i > 0 ? "," : "") + std::string(R"({"slot":)") + std::to_string(i) +
                R"(,"name":"item name here","owned":true,"price":12.5,"extra":{}})";
    text += R"(],"_blob":"AQIDBAUG"}})";
    return text;
}

TEST(ContainerJson, ReaderTable)
{
    struct Case {
        const char* text;
        bool parsed;
        const char* rewritten; // compact form after reading; "" when refused
    };
    const Case cases[] = {
        {"", false, ""},
        {"5", false, ""},
        {"\"text\"", false, ""},
        {"{} x", false, ""},
        {"{\"a\":1} {\"b\":2}", false, ""},
        {R"({"n":null,"a":[1,null,2]})", true, R"({"a":[1,2]})"},
        {R"({"_data":"AQID"})", true, R"({"data":"AQID"})"},
        {R"({"_n":5,"__x":"AQID","_o":{"k":1}})", true, "{}"},
        {R"({"x":1.0})", true, R"({"x":1.0000})"},
        {R"({"x":1})", true, R"({"x":1})"},
        {R"({"a":1,"a":2})", true, R"({"a":2})"},
        {R"([1,"s",true,{"k":[]},[false]])", true, R"([1,"s",true,{"k":[]},[false]])"},
        {R"({"s":"\u0000"})", false, ""},
        {R"({"big":99999999999999999999})", false, ""},
        {R"({"b":"x")", false, ""},
    };
    for (const Case& row : cases) {
        Container container;
        container.insertInt(staticstring("stale"), 1);
        EXPECT_EQ(container.parseJson(row.text), row.parsed) << row.text;
        if (row.parsed)
            EXPECT_EQ(Compact(container), row.rewritten) << row.text;
        else
            EXPECT_TRUE(container.empty()) << row.text;
    }

    Container binary;
    ASSERT_TRUE(binary.parseJson(R"({"_data":"AQID"})"));
    const tamber::binary& bytes = binary.find(staticstring("data"), Container::T_Binary)->AsBinary();
    ASSERT_EQ(bytes.size(), 3u);
    EXPECT_EQ(bytes.data()[0], 1);
    EXPECT_EQ(bytes.data()[2], 3);
    Container real;
    ASSERT_TRUE(real.parseJson(R"({"x":1.0,"y":1})"));
    EXPECT_TRUE(real.find(staticstring("x"))->isOfType(Container::T_Real));
    EXPECT_TRUE(real.find(staticstring("y"))->isOfType(Container::T_Int));

    EXPECT_EQ(Container::fromJsonText("[1"), nullptr);
    Container* made = Container::fromJsonText(R"({"k":"v"})");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Compact(*made), R"({"k":"v"})");
    Container::destroy(made);
}

TEST(ContainerJson, HostileTextIsRefusedWhole)
{
    TamberTest::captureLog();
    tamber::Logger::setThreshold(2);
    const std::string response = RealisticResponse();
    Container container;
    ASSERT_TRUE(container.parseJson(response.c_str(), response.size()));
    for (size_t length = 0; length < response.size(); ++length) {
        ASSERT_FALSE(container.parseJson(response.data(), length)) << length;
        ASSERT_TRUE(container.empty()) << length;
    }

    std::string deep = std::string(2000, '[') + std::string(2000, ']');
    EXPECT_FALSE(container.parseJson(deep.c_str()));
    EXPECT_TRUE(container.empty());
    deep = std::string(tamber::kJsonMaxDepth, '[') + std::string(tamber::kJsonMaxDepth, ']');
    EXPECT_TRUE(container.parseJson(deep.c_str()));

    TamberTest::captureLog();
    std::string longArray = "{\"a\":[0";
    for (int i = 1; i < 10000; ++i)
        longArray += ",0";
    EXPECT_TRUE(container.parseJson((longArray + "]}").c_str()));
    EXPECT_EQ(container.find(staticstring("a"))->AsContainer()->size(), 10000u);
    const size_t linesBefore = TamberTest::capturedLines().size();
    EXPECT_FALSE(container.parseJson((longArray + ",0]}").c_str()));
    EXPECT_TRUE(container.empty());
    EXPECT_EQ(TamberTest::capturedLines().size(), linesBefore + 1);
    EXPECT_TRUE(TamberTest::logHas(":WRN: Container::parseJson(): array of 10001 elements refused"));

    EXPECT_FALSE(container.parseJson("{\"s\":\"\xC3\x28\"}"));
    EXPECT_FALSE(container.parseJson("{\"\xFF\":1}"));
    std::string huge = "{\"s\":\"" + std::string(1u << 20, 'a'); // a megabyte-long string, never closed
    EXPECT_FALSE(container.parseJson(huge.data(), huge.size()));
    EXPECT_TRUE(container.empty());
}

TEST(ContainerJson, PrettyAndCompactForms)
{
    Container container;
    container.insertInt(staticstring("a"), 1);
    Container* b = Container::create();
    b->insertString(staticstring("c"), "x");
    container.insert(staticstring("b"), b);
    Container* d = Container::create();
    d->pushBackBool(true);
    d->pushBackDouble(2.5);
    container.insert(staticstring("d"), d);
    container.Get(staticstring("undefined"));
    EXPECT_EQ(Compact(container), R"({"a":1,"b":{"c":"x"},"d":[true,2.5000]})");
    EXPECT_EQ(Pretty(container), "{\n"
                                 "    \"a\":1,\n"
                                 "    \"b\":{\n"
                                 "        \"c\":\"x\"    \n"
                                 "    },\n"
                                 "    \"d\":[\n"
                                 "        true,\n"
                                 "        2.5000    \n"
                                 "    ]\n"
                                 "}");

    Container undefinedOnly;
    undefinedOnly.Get(staticstring("u"));
    undefinedOnly.Get(staticstring("e")).setBinary("", 0);
    EXPECT_EQ(Compact(undefinedOnly), "{}");

    Container deep;
    Container* level = &deep;
    for (int i = 0; i < 20; ++i) {
        Container* next = Container::create();
        level->insert(staticstring("n"), next);
        level = next;
    }
    level->insertInt(staticstring("leaf"), 1);
    const std::string text = Pretty(deep);
    EXPECT_NE(text.find("\n" + std::string(64, ' ') + "\"leaf\":1"), std::string::npos);
    EXPECT_EQ(text.find(std::string(65, ' ')), std::string::npos);
}

TEST(ContainerJson, EscapesBinaryKeysAndNonFiniteReals)
{
    Container container;
    container.insertString(staticstring("s"), "q\"b\\n\nr\r");
    EXPECT_EQ(Compact(container), R"({"s":"q\"b\\n\nr\r"})");
    EXPECT_EQ(Compact(container, true), "{\"s\":\"q\"b\\n\nr\r\"}");

    // Keys and other control characters are escaped too, raw strings or not: the text reads back.
    Container keys;
    keys.insertString(staticstring("k\"\\\x01"), "v");
    keys.insertDouble(staticstring("inf"), std::numeric_limits<double>::infinity());
    keys.insertDouble(staticstring("nan"), std::nan(""));
    for (bool raw : {false, true}) {
        const std::string text = Compact(keys, raw);
        Container back;
        ASSERT_TRUE(back.parseJson(text.c_str())) << text;
        ASSERT_NE(back.find(staticstring("k\"\\\x01")), nullptr) << text;
        EXPECT_TRUE(back.find(staticstring("inf")) == nullptr) << text; // written as null, dropped on reading
    }
    EXPECT_EQ(Compact(keys), R"({"inf":null,"k\"\\\u0001":"v","nan":null})");
    Container tab;
    tab.insertString(staticstring("t"), "a\tb");
    EXPECT_EQ(Compact(tab), R"({"t":"a\u0009b"})");

    // A top-level binary reads back as its Base64 text; one level down it stays binary.
    Container binary;
    binary.insertBinary(staticstring("top"), "ab", 2);
    Container* child = Container::create();
    child->insertBinary(staticstring("inner"), "ab", 2);
    binary.insert(staticstring("child"), child);
    const std::string text = Compact(binary);
    EXPECT_EQ(text, R"({"child":{"_inner":"YWI="},"top":"YWI="})");
    Container back;
    ASSERT_TRUE(back.parseJson(text.c_str()));
    EXPECT_TRUE(back.find(staticstring("top"))->isOfType(Container::T_String));
    EXPECT_TRUE(
        back.find(staticstring("child"))->AsContainer()->find(staticstring("inner"))->isOfType(Container::T_Binary));

    // The node-level entry writes one member at the writer's depth.
    tamber::string out;
    tamber::JsonWriter writer;
    writer.pretty = true;
    writer.depth = 1;
    EXPECT_TRUE(tamber::writeJson(**binary.find(staticstring("top")), staticstring("top"), out, writer));
    EXPECT_STREQ(out.c_str(), "    \"top\":\"YWI=\"");
    EXPECT_FALSE(tamber::writeJson(binary.Get(staticstring("none")), staticstring("none"), out, writer));
}

// Python's reader over every written text, and each compared with the expected document as jq
// -S would (members in any order, 1 and 1.0 alike, true never 1), in one run for all of them.
const char* const kWriterOracle = R"(
import json, sys

def same(a, b):
    if isinstance(a, bool) or isinstance(b, bool):
        return type(a) is type(b) and a == b
    if isinstance(a, (int, float)) and isinstance(b, (int, float)):
        return a == b
    if type(a) is not type(b):
        return False
    if isinstance(a, dict):
        return a.keys() == b.keys() and all(same(a[k], b[k]) for k in a)
    if isinstance(a, list):
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    return a == b

folder, count = sys.argv[1], int(sys.argv[2])
for index in range(count):
    try:
        with open('%s/%d.written' % (folder, index), encoding='utf-8') as f:
            written = json.load(f)
    except ValueError as error:
        print(index, 'unreadable:', error)
        continue
    try:
        with open('%s/%d.wanted' % (folder, index), encoding='utf-8') as f:
            wanted = json.load(f)
    except FileNotFoundError:
        print(index, 'read')
        continue
    print(index, 'same' if same(written, wanted) else 'differs')
)";

TEST(ContainerJson, WriterOracle)
{
    if (std::system("command -v /usr/bin/python3 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 missing";
    Container sample;
    ASSERT_TRUE(sample.parseJson(RealisticResponse().c_str()));
    sample.insertString(staticstring("esc"), "a\"b\\c\nd\re\x02");
    sample.Get(staticstring("undefined"));
    struct Case {
        const char* name;
        std::function<void(Container&)> fill;
        const char* expected;
    };
    const Case cases[] = {
        {"nested", [](Container& c) { c.parseJson(R"({"b":{"c":"x"},"a":1,"d":[true,2.5]})"); },
         R"({"a":1,"b":{"c":"x"},"d":[true,2.5]})"},
        {"escapes", [](Container& c) { c.insertString(staticstring("e\"k"), "a\"b\\c\nd\re\x02"); },
         R"({"e\"k":"a\"b\\c\nd\re\u0002"})"},
        {"binary",
         [](Container& c) {
             c.insertBinary(staticstring("top"), "ab", 2);
             c.insert(staticstring("in"), Container::create())->AsContainer()->insertBinary(staticstring("b"), "ab", 2);
         },
         R"({"top":"YWI=","in":{"_b":"YWI="}})"},
        {"undefined", [](Container& c) { c.Get(staticstring("u")); }, "{}"},
        {"array",
         [](Container& c) {
             c.pushBackI64(-3);
             c.pushBackString("s");
         },
         R"([-3,"s"])"},
    };
    const std::string folder = TempPath("oracle");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // What each written text is, by its index: every case compact and pretty, then the sample.
    std::vector<std::string> written;
    std::vector<std::string> labels;
    for (const Case& row : cases) {
        Container container;
        row.fill(container);
        for (bool pretty : {false, true}) {
            tamber::string out;
            container.toJson(out, pretty, false);
            const std::string index = std::to_string(written.size());
            WriteFile(folder + "/" + index + ".written", out.c_str());
            WriteFile(folder + "/" + index + ".wanted", row.expected);
            written.push_back(out.c_str());
            labels.push_back(std::string(row.name) + " pretty=" + (pretty ? "1" : "0"));
        }
    }
    tamber::string out;
    sample.toJson(out, true, false);
    WriteFile(folder + "/" + std::to_string(written.size()) + ".written", out.c_str());
    written.push_back(out.c_str());
    labels.push_back("sample");
    WriteFile(folder + "/oracle.py", kWriterOracle);

    const std::string command =
        "/usr/bin/python3 '" + folder + "/oracle.py' '" + folder + "' " + std::to_string(written.size());
    std::vector<std::string> verdicts(written.size());
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char line[4096];
        while (std::fgets(line, sizeof line, pipe) != nullptr) {
            const std::string text(line);
            const size_t space = text.find(' ');
            const size_t index = std::stoul(text.substr(0, space));
            if (index < verdicts.size())
                verdicts[index] = text.substr(space + 1, text.find_last_not_of('\n') - space);
        }
        EXPECT_EQ(::pclose(pipe), 0);
    }
    for (size_t index = 0; index < written.size(); ++index) {
        const char* wanted = index + 1 == written.size() ? "read" : "same";
        EXPECT_EQ(verdicts[index], wanted) << labels[index] << "\n" << written[index];
    }
    std::filesystem::remove_all(folder);
}

TEST(ContainerJson, FilesAreWrittenPrivatelyAndReadBack)
{
    TamberTest::captureLog();
    tamber::Logger::setThreshold(2);
    const std::string path = TempPath("save.json");
    ::unlink(path.c_str());
    Container container;
    container.insertString(staticstring("k"), "v");
    ASSERT_TRUE(container.saveToFile(path.c_str(), false));
    EXPECT_EQ(TamberTest::readFile(path), "{\n    \"k\":\"v\"\n}\n");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    Container back;
    ASSERT_TRUE(back.loadFromFile(path.c_str()));
    EXPECT_EQ(Compact(back), R"({"k":"v"})");
    ::unlink(path.c_str());

    const std::string missingFolder = TempPath("no_such_folder") + "/file.json";
    EXPECT_FALSE(container.saveToFile(missingFolder.c_str(), false));
    EXPECT_TRUE(
        TamberTest::logHas(":ERR: Container::saveToFile(): error opening file " + missingFolder + " for write."));
    EXPECT_FALSE(back.loadFromFile(path.c_str()));
    EXPECT_TRUE(back.empty());
    EXPECT_TRUE(TamberTest::logHas(":WRN: Container::loadFromFile(): error opening file " + path + " for read."));
}

TEST(ContainerJson, HostileFilesAreRefusedAndLeftAsTheyWere)
{
    TamberTest::captureLog();
    tamber::Logger::setThreshold(2);
    const std::string response = RealisticResponse();
    std::string noise(4096, '\0');
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    std::vector<std::string> files = {"", noise, "[1,2,3]", "   ", "{\"a\":1}garbage"};
    for (size_t length : {1u, 2u, 17u, 100u, 1000u, 2000u})
        files.push_back(response.substr(0, std::min(length, response.size() - 1)));
    const std::string path = TempPath("hostile.json");
    for (const std::string& content : files) {
        WriteFile(path, content);
        Container container;
        container.insertInt(staticstring("stale"), 1);
        const size_t before = TamberTest::capturedLines().size();
        EXPECT_FALSE(container.loadFromFile(path.c_str())) << content.size();
        EXPECT_TRUE(container.empty());
        EXPECT_EQ(TamberTest::capturedLines().size(), before + 1) << content.size();
        EXPECT_EQ(TamberTest::readFile(path), content);
    }
    EXPECT_TRUE(TamberTest::logHas(":WRN: Container::loadFromFile(): file " + path + " holds no readable JSON text."));
    ::unlink(path.c_str());
}

} // namespace

namespace {

TEST(ContainerJson, TheBuiltInBenchmarkReadsBackWhatItWrote)
{
    TamberTest::captureLog();
    tamber::Logger::setThreshold(1);
    tamber::JsonBenchmark::run(2);
    Container_RunJsonBenchmark(1); // the C interface's entry to the same run
    std::vector<std::string> lines;
    for (const std::string& line : TamberTest::capturedLines())
        if (line.find("JsonBenchmark: ") != std::string::npos)
            lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[0].find("large: 2 fills"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("mixed: 2 fills"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("large: 1 fills"), std::string::npos) << lines[2];
    EXPECT_NE(lines[3].find("mixed: 1 fills"), std::string::npos) << lines[3];
    for (const std::string& line : lines)
        EXPECT_NE(line.find("read back whole"), std::string::npos) << line;

    // The large document's text holds every letter it was filled with.
    Container large;
    tamber::JsonBenchmark::fillLarge(large);
    Container back;
    ASSERT_TRUE(back.parseJson(Compact(large).c_str()));
    Container* array = nullptr;
    ASSERT_NE(back.findContainer(staticstring("arrayTest"), array), Container::end());
    EXPECT_EQ(array->size(), 100u);
    EXPECT_EQ(array->find(staticstring("0099"))->toString().size(), 8191u);
    EXPECT_EQ(back.size(), 9u);
}

} // namespace
