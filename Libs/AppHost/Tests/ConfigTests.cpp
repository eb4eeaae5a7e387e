// The options store: its text format, the command-line override and hostile files.
#include "AppHost/Config.h"

#include "HostTestSupport.h"

#include <clocale>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>

using AppHost::Config;

namespace
{
// Opened in binary mode because the tests compare line ends, and "\r\n" must arrive unchanged. A
// missing file reads as an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
}

bool Exists(const std::string& path)
{
    return std::filesystem::exists(path);
}

// A small schema of each kind, in two sections.
class Schema
{
public:
    // The order of these calls matters: Save writes entries in this order, and a test fetches
    // entry 3 by its index, counting from zero. The version is the number a file must carry to
    // load as it is.
    explicit Schema(uint32_t version = 15)
    {
        config.version = version;
        config.AddInt("Video", "RenderWidth", 1024, "Render width in pixels.");
        config.AddFloat("Video", "UIUpscale", 0.0, "UI scale.");
        // The blank at the end of the name is deliberate. Ids ignore it, and Save writes
        // "ClipCursor 0" with a single blank.
        config.AddInt("Video", "ClipCursor ", 0, "Clip the cursor.");
        // A null description is stored as "No description", which also appears in the saved file.
        config.AddInt("Performance", "TickIntervalInMS", 0, nullptr);
        config.AddInt("Debug", "EnableBugCollection", 1, "Enable Automatic Bug Collection.");
        config.AddInt("Debug", "EnableTuner", 0, "Enable Tunebench.");
        config.AddString("Debug", "PlayNowSave", "", "Forces the game to load only that save file.");
        // Lines that come before the first section header are matched against this section name,
        // so "Loose" can be read there while "RenderWidth" cannot.
        config.AddInt("InvalidSection", "Loose", 3, "Before any section.");
    }
    int32_t Int(const char* key) const { return config.GetInt(0, Config::KeyId(key)); }
    double Float(const char* key) const { return config.GetFloat(0, Config::KeyId(key)); }
    // GetString returns null for an entry of another type. Building a std::string from null is
    // undefined, so a visible placeholder is returned instead.
    std::string Text(const char* key) const
    {
        const char* text = config.GetString(0, Config::KeyId(key));
        return text ? text : "(null)";
    }
    Config config;
};

// GoogleTest builds a new fixture object for each test, so each one works in its own TempHome and
// the short file names cannot collide.
class ConfigFiles : public ::testing::Test
{
protected:
    std::string Path(const char* name) const { return home.Path() + "/" + name; }
    HostTest::TempHome home;
};
} // namespace

TEST(Config, AddersFindersAndTypes)
{
    Schema s;
    // The refused additions below return null and leave the first RenderWidth at 1024.
    EXPECT_EQ(s.config.GetEntryCount(), 8u);
    EXPECT_EQ(s.config.AddInt("Other", "RenderWidth", 5, nullptr), nullptr); // names are unique across sections
    EXPECT_EQ(s.config.AddInt("Other", "", 5, nullptr), nullptr);
    EXPECT_EQ(s.config.AddInt("Other", nullptr, 5, nullptr), nullptr);
    EXPECT_EQ(s.config.AddInt("Other", "  ", 5, nullptr), nullptr);
    EXPECT_EQ(s.Int("RenderWidth"), 1024);
    EXPECT_EQ(s.Float("RenderWidth"), 0.0); // wrong type reads as zero
    EXPECT_EQ(s.config.GetString(0, Config::KeyId("RenderWidth")), nullptr);
    s.config.SetFloat(0, Config::KeyId("RenderWidth"), 7.0); // wrong type changes nothing
    EXPECT_EQ(s.Int("RenderWidth"), 1024);
    EXPECT_STREQ(s.config.GetEntry(3).description, "No description");
    // This sets the default only; ResetToDefaults then copies it into the value, which is why 800
    // is read afterwards.
    s.config.SetDefaultInt(0, Config::KeyId("RenderWidth"), 800);
    EXPECT_EQ(s.config.GetDefaultInt(0, Config::KeyId("RenderWidth")), 800);
    s.config.ResetToDefaults();
    EXPECT_EQ(s.Int("RenderWidth"), 800);
    // Ids ignore trailing blanks, so "ClipCursor " and "ClipCursor" are one key.
    EXPECT_EQ(Config::KeyId("ClipCursor "), Config::KeyId("ClipCursor"));
    // The id is the plain hash of the 10 characters without the trailing blank, so the same id can
    // be computed outside the store.
    EXPECT_EQ(Config::KeyId("ClipCursor"), Platform::HashBytesFNV1a("ClipCursor", 10));
}

TEST(Config, StringValuesHoldAtMost1015Characters)
{
    Schema s;
    const std::string longText(2000, 'q');
    s.config.SetString(0, Config::KeyId("PlayNowSave"), longText.c_str());
    // A longer value is cut, not refused: 2000 characters go in and the first 1015 come back.
    EXPECT_EQ(s.Text("PlayNowSave"), std::string(1015, 'q'));
    std::vector<std::string> names; // borrowed by the store: they must stay put
    // The list is complete before the first name is handed over. Short strings keep their
    // characters inside the object, so a later move of the vector would leave the store pointing
    // at freed memory.
    names.reserve(20);
    for (int i = 0; i < 20; ++i)
        names.push_back("Key" + std::to_string(i));
    Config many;
    for (int i = 0; i < 20; ++i) // strings come from pooled buffers: more than one block
        many.AddString("S", names[i].c_str(), "v", nullptr);
    for (int i = 0; i < 20; ++i)
        many.SetString(0, Config::KeyId(("Key" + std::to_string(i)).c_str()), std::to_string(i).c_str());
    // Values are read back only after all 20 have been written, so an entry that shared its buffer
    // with another would show the wrong number.
    for (int i = 0; i < 20; ++i)
        EXPECT_STREQ(many.GetString(0, Config::KeyId(("Key" + std::to_string(i)).c_str())), std::to_string(i).c_str());
}

TEST_F(ConfigFiles, SaveWritesTheFormatAndLoadReadsItBack)
{
    Schema s;
    s.config.SetInt(0, Config::KeyId("RenderWidth"), 1920);
    s.config.SetFloat(0, Config::KeyId("UIUpscale"), 1.0);
    s.config.SetString(0, Config::KeyId("PlayNowSave"), "C:/saves/a;b.Vlq6Save");
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because the next setlocale call may overwrite the text the pointer refers
    // to.
    const std::string saved = previous ? previous : "C";
    // Under this locale printf would write 1.000000 as "1,000000" and strtod would stop at the
    // point. Both Save and Load run before the old locale is restored.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); // a comma locale where installed; must not matter
    ASSERT_TRUE(s.config.Save(Path("Opts.txt").c_str()));
    const std::string text = ReadFile(Path("Opts.txt"));
    // rfind with position 0 looks at the start of the text only, so this is a "starts with" check:
    // the version line, section order, descriptions and blank lines must match exactly.
    EXPECT_EQ(text.rfind(";Altering this number will cause the app to overwrite this file with defaults\r\n"
                         "Version 15\r\n\r\n[Video]\r\n;Render width in pixels.\r\nRenderWidth 1920\r\n\r\n"
                         ";UI scale.\r\nUIUpscale 1.000000\r\n\r\n;Clip the cursor.\r\nClipCursor 0\r\n\r\n"
                         "[Performance]\r\n;No description\r\nTickIntervalInMS 0\r\n\r\n",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("PlayNowSave C:/saves/a;b.Vlq6Save\r\n"), std::string::npos);

    // A fresh schema still has 1024 as its width, so reading 1920 proves the value came from the
    // file.
    Schema t;
    EXPECT_TRUE(t.config.Load(Path("Opts.txt").c_str()));
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(t.config.GetLastLoadStatus(), Config::LoadStatus::kLoaded);
    EXPECT_EQ(t.Int("RenderWidth"), 1920);
    EXPECT_EQ(t.Float("UIUpscale"), 1.0);
    EXPECT_EQ(t.Text("PlayNowSave"), "C:/saves/a;b.Vlq6Save"); // ';' inside a value survives
    // Save goes through a temporary name next to the target, and nothing of it may remain.
    EXPECT_FALSE(Exists(Path("Opts.txt.tmp")));
}

TEST_F(ConfigFiles, ReadingEdgeCases)
{
    struct Case
    {
        const char* name;
        std::string body; // after the version line
        const char* key;
        int32_t expected;
    };
    const std::string v = "Version 15\r\n";
    // The default width is 1024, so a row expecting 1024 says that the line was ignored. A value
    // that is no number is different: "abc" is taken as 0, not as the default. "12abc" gives 12,
    // and 99999999999 is beyond the 32-bit range and becomes 2147483647. A header without its
    // closing bracket opens no section, so the key below it does not match.
    const std::vector<Case> cases = {
        {"plain", v + "[Video]\r\nRenderWidth 1920\r\n", "RenderWidth", 1920},
        {"blanks in brackets", v + "[  Video  ]\r\nRenderWidth 1920\r\n", "RenderWidth", 1920},
        {"no closing bracket", v + "[Video\r\nRenderWidth 1920\r\n", "RenderWidth", 1024},
        {"key without blank", v + "[Video]\r\nRenderWidth1920\r\n", "RenderWidth", 1024},
        {"key with blanks and comment", v + "[Video]\r\nRenderWidth    1920 ;old\r\n", "RenderWidth", 1920},
        {"name alone", v + "[Video]\r\nRenderWidth\r\n", "RenderWidth", 1024},
        {"key under another section", v + "[Debug]\r\nRenderWidth 1920\r\n", "RenderWidth", 1024},
        {"key before any section", v + "RenderWidth 1920\r\n", "RenderWidth", 1024},
        {"InvalidSection entry before any section", v + "Loose 9\r\n", "Loose", 9},
        {"comment line", v + "[Video]\r\n;RenderWidth 1920\r\n  ; RenderWidth 1600\r\n", "RenderWidth", 1024},
        {"number read as far as it goes", v + "[Video]\r\nRenderWidth 12abc\r\n", "RenderWidth", 12},
        {"not a number", v + "[Video]\r\nRenderWidth abc\r\n", "RenderWidth", 0},
        {"huge number clamps", v + "[Video]\r\nRenderWidth 99999999999\r\n", "RenderWidth", INT32_MAX},
        {"CR-only line ends", "Version 15\r[Video]\rRenderWidth 1600\r", "RenderWidth", 1600},
        {"old form with two blanks", v + "[Video]\r\nClipCursor  1\r\n", "ClipCursor", 1},
        {"bare name", v + "[Video]\r\nClipCursor 2\r\n", "ClipCursor", 2},
        {"version after other lines", "[Video]\r\nRenderWidth 1700\r\nVersion 15\r\n", "RenderWidth", 1700},
        {"later Version lines ignored", v + "[Video]\r\nRenderWidth 1700\r\nVersion 3\r\n", "RenderWidth", 1700},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteFile(Path("Edge.txt"), c.body);
        Schema s;
        // Load succeeds in all rows: with a valid version line, lines it cannot use are skipped
        // and do not reject the file.
        EXPECT_TRUE(s.config.Load(Path("Edge.txt").c_str()));
        EXPECT_EQ(s.Int(c.key), c.expected);
    }
}

TEST_F(ConfigFiles, FloatValuesMustBeFiniteNumbers)
{
    struct Case
    {
        const char* value;
        double expected;
    };
    // A number is read as far as it goes, so "0.25x" gives 0.25. Text that parses to something not
    // finite, including 1e999, which overflows a double, becomes 0.
    const Case cases[] = {
        {"1.5", 1.5}, {"2", 2.0}, {"0.25x", 0.25}, {"abc", 0.0}, {"nan", 0.0}, {"-inf", 0.0}, {"1e999", 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        WriteFile(Path("Float.txt"), std::string("Version 15\r\n[Video]\r\nUIUpscale ") + c.value + "\r\n");
        Schema s;
        EXPECT_TRUE(s.config.Load(Path("Float.txt").c_str()));
        EXPECT_EQ(s.Float("UIUpscale"), c.expected);
    }
}

TEST_F(ConfigFiles, VersionHandling)
{
    struct Case
    {
        const char* name;
        std::string text;
        bool loads;
        Config::LoadStatus status;
        int32_t width, bugCollection;
    };
    // Both values differ from their defaults of 1024 and 1, so the table can tell which of them
    // was taken from the file.
    const std::string body = "[Video]\r\nRenderWidth 1920\r\n[Debug]\r\nEnableBugCollection 0\r\n";
    // Version 14 is accepted as an upgrade: the width is kept, but EnableBugCollection goes back
    // to 1 even though the file says 0. Versions 13 and 16 are both refused, so a newer file is
    // treated like one that is too old, and all values keep their defaults.
    const std::vector<Case> cases = {
        {"15", "Version 15\r\n" + body, true, Config::LoadStatus::kLoaded, 1920, 0},
        {"14 upgrades", "Version 14\r\n" + body, true, Config::LoadStatus::kUpgraded, 1920, 1},
        {"13", "Version 13\r\n" + body, false, Config::LoadStatus::kRejected, 1024, 1},
        {"16", "Version 16\r\n" + body, false, Config::LoadStatus::kRejected, 1024, 1},
        {"none", body, false, Config::LoadStatus::kRejected, 1024, 1},
        {"empty", "", false, Config::LoadStatus::kRejected, 1024, 1},
        {"Version inside a value", "[Debug]\r\nPlayNowSave MyVersion2\r\nVersion 15\r\n" + body, true,
         Config::LoadStatus::kLoaded, 1920, 0},
        {"Version as a longer word", "Versions 15\r\n" + body, false, Config::LoadStatus::kRejected, 1024, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteFile(Path("V.txt"), c.text);
        Schema s;
        EXPECT_EQ(s.config.Load(Path("V.txt").c_str()), c.loads);
        EXPECT_EQ(s.config.GetLastLoadStatus(), c.status);
        EXPECT_EQ(s.Int("RenderWidth"), c.width);
        EXPECT_EQ(s.Int("EnableBugCollection"), c.bugCollection);
    }
    Schema missing;
    EXPECT_FALSE(missing.config.Load(Path("nothing-here.txt").c_str()));
    // A file that is not there has its own status, so callers can tell a first start from a
    // rejected file.
    EXPECT_EQ(missing.config.GetLastLoadStatus(), Config::LoadStatus::kMissing);
}

// Only the line Save writes is the version line: "Version" as the first word of a line.
// The word anywhere else (a save name, a key name) is ordinary text and its value is kept.
TEST_F(ConfigFiles, OnlyTheRealVersionLineIsTheVersion)
{
    struct Values
    {
        std::string save, note;
        int32_t shown, width;
    };
    // Adds one key that begins with the word and one that ends with it. Returning a unique_ptr
    // avoids any need to copy or move the Config inside the schema.
    const auto make = [] {
        auto schema = std::make_unique<Schema>();
        schema->config.AddString("Debug", "VersionNote", "none", "Begins with the word.");
        schema->config.AddInt("Debug", "LastShownVersion", 0, "Ends with the word.");
        return schema;
    };
    const auto read = [](const Schema& s) {
        return Values{s.Text("PlayNowSave"), s.Text("VersionNote"), s.Int("LastShownVersion"), s.Int("RenderWidth")};
    };

    // What Save writes with such values.
    auto written = make();
    written->config.SetString(0, Config::KeyId("PlayNowSave"), "Version 2 test");
    written->config.SetString(0, Config::KeyId("VersionNote"), "Version 3");
    // 14 is the version that triggers an upgrade, so mistaking this line for the version line
    // would change the load status.
    written->config.SetInt(0, Config::KeyId("LastShownVersion"), 14);
    written->config.SetInt(0, Config::KeyId("RenderWidth"), 1600);
    ASSERT_TRUE(written->config.Save(Path("Written.txt").c_str()));
    const Values all{"Version 2 test", "Version 3", 14, 1600};

    const std::string v = "Version 15\r\n";
    // Each of these lines contains the word, but none has it as the first word of the line. Taking
    // "Version 2" from the save name as the file's version would reject the file.
    const std::string debug = "[Debug]\r\nPlayNowSave Version 2 test\r\nVersionNote Version 3\r\n"
                              "LastShownVersion 14\r\n";
    const std::string video = "[Video]\r\nRenderWidth 1600\r\n";
    struct Case
    {
        const char* name;
        std::string text;
        // True only for the text that came from Save itself; the other rows differ from it in
        // order or blanks.
        bool savedBySave; // saving again must give the same bytes
    };
    // Blanks or tabs may stand before the word and between word and number, and the line may come
    // after other sections. The first real version line counts, so "Version 9" further down does
    // not reject the file.
    const std::vector<Case> cases = {
        {"save name before the version line", debug + v + video, false},
        {"save name after the version line", v + debug + video, false},
        {"indented version line", debug + "  \t Version 15\r\n" + video, false},
        {"version line with a tab", "Version\t15\r\n" + debug + video, false},
        {"a second real version line is ignored", v + debug + "Version 9\r\n" + video, false},
        {"the file Save wrote", ReadFile(Path("Written.txt")), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteFile(Path("V.txt"), c.text);
        auto s = make();
        ASSERT_TRUE(s->config.Load(Path("V.txt").c_str()));
        EXPECT_EQ(s->config.GetLastLoadStatus(), Config::LoadStatus::kLoaded);
        const Values got = read(*s);
        EXPECT_EQ(got.save, all.save);
        EXPECT_EQ(got.note, all.note);
        EXPECT_EQ(got.shown, all.shown);
        EXPECT_EQ(got.width, all.width);

        // Saved again and read back, nothing is lost.
        ASSERT_TRUE(s->config.Save(Path("Again.txt").c_str()));
        auto again = make();
        ASSERT_TRUE(again->config.Load(Path("Again.txt").c_str()));
        const Values back = read(*again);
        EXPECT_EQ(back.save, all.save);
        EXPECT_EQ(back.note, all.note);
        EXPECT_EQ(back.shown, all.shown);
        EXPECT_EQ(back.width, all.width);
        // Whatever form the input had, saving gives the same bytes, because the output depends on
        // the schema and its values and not on the layout of the file that was read.
        EXPECT_EQ(ReadFile(Path("Again.txt")), ReadFile(Path("Written.txt")));
        if (c.savedBySave)
        {
            EXPECT_EQ(ReadFile(Path("Again.txt")), c.text);
        }
    }
}

TEST_F(ConfigFiles, FileThatDidNotLoadIsKeptAsBackup)
{
    // One version too old, one too new, and an empty text that stands for a file without any
    // version line.
    for (const char* version : {"13", "16", ""})
    {
        SCOPED_TRACE(version);
        const std::string original =
            std::string(*version ? "Version " : "") + version + "\r\n[Video]\r\nRenderWidth 7\r\n";
        WriteFile(Path("B.txt"), original);
        // An earlier backup must not stop the new one: it is replaced by the file that was
        // refused.
        WriteFile(Path("B.txt.bak"), "older backup");
        Schema s;
        EXPECT_FALSE(s.config.LoadKeepingBackup(Path("B.txt").c_str()));
        // The file is moved, not copied, so afterwards it exists only under the backup name.
        EXPECT_FALSE(Exists(Path("B.txt")));
        EXPECT_EQ(ReadFile(Path("B.txt.bak")), original);
    }
    // A missing file has nothing to keep; a good one is left alone.
    std::filesystem::remove(Path("B.txt.bak"));
    Schema s;
    // The loop has moved B.txt away, so this is the case of a missing file and no backup may
    // appear.
    EXPECT_FALSE(s.config.LoadKeepingBackup(Path("B.txt").c_str()));
    EXPECT_FALSE(Exists(Path("B.txt.bak")));
    ASSERT_TRUE(s.config.Save(Path("B.txt").c_str()));
    EXPECT_TRUE(s.config.LoadKeepingBackup(Path("B.txt").c_str()));
    EXPECT_FALSE(Exists(Path("B.txt.bak")));
}

TEST_F(ConfigFiles, StringValueLimitsAndTrailingBlanks)
{
    const std::string longValue(2000, 'x');
    // The limit for values read from a file is the same as for SetString.
    WriteFile(Path("S.txt"), "Version 15\r\n[Debug]\r\nPlayNowSave " + longValue + "\r\n");
    Schema s;
    ASSERT_TRUE(s.config.Load(Path("S.txt").c_str()));
    EXPECT_EQ(s.Text("PlayNowSave"), std::string(1015, 'x'));
    // Blanks and tabs around the value are dropped, while the blank inside "my save" stays.
    WriteFile(Path("S.txt"), "Version 15\r\n[Debug]\r\nPlayNowSave  my save \t \r\n");
    ASSERT_TRUE(s.config.Load(Path("S.txt").c_str()));
    EXPECT_EQ(s.Text("PlayNowSave"), "my save");
}

TEST_F(ConfigFiles, CommandLineOverridesAreForThisRunOnly)
{
    Schema s;
    s.config.SetInt(0, Config::KeyId("EnableTuner"), 0);
    // Keys are given with a leading dash and the value as the next argument. "-Unknown" matches no
    // entry and is passed over, and "-RenderWidth" at the end has no value to take.
    const char* argv[] = {"aurevant6", "-TickIntervalInMS", "16", "-UIUpscale", "2",           "-EnableTuner",
                          "1",         "-ClipCursor",       "2",  "-Unknown",   "-RenderWidth"};
    s.config.ApplyCommandLine(11, argv);
    EXPECT_EQ(s.Int("TickIntervalInMS"), 16);
    EXPECT_EQ(s.Float("UIUpscale"), 0.0); // only integers are overridden
    EXPECT_EQ(s.Int("EnableTuner"), 1);
    EXPECT_EQ(s.Int("ClipCursor"), 2);
    EXPECT_EQ(s.Int("RenderWidth"), 1024); // a key as the last argument changes nothing

    // Saved with the file's values, so one run with "-EnableTuner 1" does not stick ...
    ASSERT_TRUE(s.config.Save(Path("O.txt").c_str()));
    const std::string text = ReadFile(Path("O.txt"));
    // The entry reads as 1 during this run, yet Save writes the 0 that was set before the
    // override. The override is therefore kept apart from the value to be saved.
    EXPECT_NE(text.find("EnableTuner 0\r\n"), std::string::npos);
    EXPECT_NE(text.find("TickIntervalInMS 0\r\n"), std::string::npos);
    EXPECT_NE(text.find("ClipCursor 0\r\n"), std::string::npos);

    // ... while a deliberate change after the override is saved.
    s.config.SetInt(0, Config::KeyId("EnableTuner"), 1);
    ASSERT_TRUE(s.config.Save(Path("O.txt").c_str()));
    EXPECT_NE(ReadFile(Path("O.txt")).find("EnableTuner 1\r\n"), std::string::npos);
}

// Adds more than 64 entries to check that growing the store neither reorders nor loses any.
TEST_F(ConfigFiles, SixtyFifthEntryKeepsTheOrder)
{
    Config config;
    config.version = 1;
    std::vector<std::string> names;
    // Names run downwards from Entry64 to Entry0, so a store that sorted them by name would fail
    // the order check.
    for (int i = 0; i < 65; ++i)
        names.push_back("Entry" + std::to_string(64 - i));
    for (const std::string& name : names)
        config.AddInt("S", name.c_str(), static_cast<int32_t>(name.size()), nullptr);
    ASSERT_TRUE(config.Save(Path("Many.txt").c_str()));
    const std::string text = ReadFile(Path("Many.txt"));
    size_t position = 0;
    for (const std::string& name : names)
    {
        // The line end before and the blank after the name make this an exact match; otherwise
        // "Entry6" would be found inside "Entry64". Each search begins behind the previous hit, so
        // a name that came too early is not found.
        const size_t found = text.find("\r\n" + name + " ", position);
        ASSERT_NE(found, std::string::npos) << name;
        position = found + 1;
    }
    // Each value is the length of the entry's name, and "Entry0" has 6 characters.
    EXPECT_EQ(config.GetInt(0, Config::KeyId("Entry0")), 6);
}

TEST_F(ConfigFiles, HostileInputNeverCrashes)
{
    Schema reference;
    reference.config.SetInt(0, Config::KeyId("RenderWidth"), 1920);
    reference.config.SetString(0, Config::KeyId("PlayNowSave"), "save;1");
    ASSERT_TRUE(reference.config.Save(Path("H.txt").c_str()));
    const std::string valid = ReadFile(Path("H.txt"));

    // Cut at every length: what parses is read; a file cut before its version is set aside.
    for (size_t length = 0; length <= valid.size(); ++length)
    {
        WriteFile(Path("Cut.txt"), valid.substr(0, length));
        Schema s;
        const bool loaded = s.config.LoadKeepingBackup(Path("Cut.txt").c_str());
        if (!loaded)
        {
            // ASSERT rather than EXPECT, so one mistake stops the test instead of repeating for
            // hundreds of lengths. A file that was refused must be in the backup byte for byte,
            // with the values still at their defaults.
            ASSERT_EQ(ReadFile(Path("Cut.txt.bak")), valid.substr(0, length)) << length;
            ASSERT_EQ(s.Int("RenderWidth"), 1024);
        }
        if (length == valid.size())
        {
            EXPECT_TRUE(loaded);
            EXPECT_EQ(s.Int("RenderWidth"), 1920);
        }
    }

    // The explicit length, less the closing terminator, keeps the zero bytes inside the text.
    // Building the string from the pointer alone would end it at "Render".
    static const char kWithNuls[] = "Version 15\r\n[Video]\r\nRender\0Width 5\r\nRenderWidth 6\0 7\r\n";
    const std::vector<std::string> hostile = {
        std::string(kWithNuls, sizeof(kWithNuls) - 1),
        "Version 15\r\n[Video]\r\n" + std::string(1 << 20, 'R') + "\r\nRenderWidth 8\r\n",
        "Version 15\r[Video]\rRenderWidth 9\r",
        std::string(1, '\0'),
    };
    // In order: the zero byte ends the number, so "6\0 7" gives 6; a line of 1 MiB is skipped and
    // the next one is read; carriage returns alone end lines; a single zero byte has no version
    // line, so the default stays.
    const int32_t expected[] = {6, 8, 9, 1024};
    for (size_t i = 0; i < hostile.size(); ++i)
    {
        SCOPED_TRACE(i);
        WriteFile(Path("Bad.txt"), hostile[i]);
        Schema s;
        s.config.LoadKeepingBackup(Path("Bad.txt").c_str());
        EXPECT_EQ(s.Int("RenderWidth"), expected[i]);
    }

    // The fixed seed makes each run use the same bytes, so a failing round can be repeated.
    std::mt19937 random(1234);
    for (int round = 0; round < 50; ++round)
    {
        std::string bytes(static_cast<size_t>(random() % 4096), '\0');
        for (char& c : bytes)
            c = static_cast<char>(random());
        if (round % 2)
            bytes = valid.substr(0, 40) + bytes;
        WriteFile(Path("Random.txt"), bytes);
        Schema s;
        // Random bytes could form a loadable file, so no result is demanded. Only the promise for
        // a refused file is checked: its backup holds exactly the bytes that were written.
        if (!s.config.LoadKeepingBackup(Path("Random.txt").c_str()))
        {
            ASSERT_EQ(ReadFile(Path("Random.txt.bak")), bytes);
        }
    }
}

TEST(Config, ChangeListenerRunsAfterLoadAndSave)
{
    Schema s;
    int calls = 0;
    // The lambda captures nothing and gets the counter through the data pointer, so calls must
    // outlive the last operation on the store.
    s.config.SetChangeListener([](Config&, void* data) { ++*static_cast<int*>(data); }, &calls);
    // The folder does not exist, so both calls fail, and the listener still runs once for each. It
    // reports that an attempt has ended, not that it succeeded.
    s.config.Load("/nonexistent/folder/file.txt");
    s.config.Save("/nonexistent/folder/file.txt");
    EXPECT_EQ(calls, 2);
}
