// The sound-bank catalogue over the layer and the kit: bank lists, group loads, the event
// table and the stop order, read from the kit's journal. Content is written into a folder
// mounted as the base catalog.
#include "App/Audio/AudioSoundbanks.h"
#include "Audio/LLAudio.h"
#include "FileSystem/Catalog/CatalogManager.h"
#include "Platform/StandInTrace.h"
#include "Platform/TextHash.h"
#include "Platform/Utf.h"
#include "SoundEngine/SoundEngine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace AudioSoundbanksTests
{
namespace fs = std::filesystem;

// Bank ids by name, so the journal tells the banks apart.
uint32_t BankIdOf(const std::string& name)
{
    // The same name gives the same id in 0 to 65535, so expectations can be written with names
    // instead of numbers.
    return Platform::HashString(name.c_str()) & 0xFFFF;
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    // The temporary stream closes at the end of the statement, so the file is complete when the
    // function returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Bank(uint32_t bankId)
{
    // Sixteen bytes: the four letters, then three 32-bit words with the low byte first. Bank id
    // 0x1234 is written as 34 12 00 00.
    std::string bytes = "VSB1";
    for (uint32_t word : {1u, bankId, 0u})
        for (int b = 0; b < 4; ++b)
            bytes += static_cast<char>(word >> (8 * b));
    return bytes;
}

// Writes the given files to a temporary folder and mounts it. A bank named in the list text but
// not in the banks argument has no file, which is how a test gets a failing load.
struct Content
{
    fs::path folder = fs::temp_directory_path() / ("soundbanks-tests-" + std::to_string(::getpid()));
    Content(const std::string& banksIni, const std::vector<std::string>& banks, const std::string& info)
    {
        // Clears what an interrupted run with the same process id may have left.
        fs::remove_all(folder);
        fs::create_directories(folder);
        WriteFile(folder / "Banks.ini", banksIni);
        for (const std::string& bank : banks)
            WriteFile(folder / bank, Bank(BankIdOf(bank)));
        // An empty info text means no event table file at all, not an empty one.
        if (!info.empty())
            WriteFile(folder / "SoundbanksInfo.xml", info);
        FileSystem::CatalogManager::InitializeNameTables(0, 0, 0);
        const std::u16string root = Platform::Utf8ToUtf16(folder.string());
        FileSystem::CatalogManager::CreateBaseCatalog(root.c_str());
        SoundEngine::Test::KeepJournal(true);
    }
    ~Content()
    {
        // Stops the catalogue before the catalog under it is shut down, and deletes the folder
        // only when nothing is mounted on it. Stop may already have been called by the test.
        AudioSoundbanks::Stop();
        SoundEngine::Test::KeepJournal(false);
        FileSystem::CatalogManager::Shutdown();
        FileSystem::CatalogManager::ShutdownNameTables();
        fs::remove_all(folder);
    }
};

std::vector<std::string> GroupNames(uint32_t group)
{
    std::vector<std::string> names;
    std::u16string name;
    uint32_t id = 0;
    // GetBank returns false past the last entry, which ends the loop; an empty group gives an
    // empty list.
    for (uint32_t i = 0; AudioSoundbanks::GetBank(group, i, name, id); ++i)
        names.push_back(Platform::Utf16ToUtf8(name));
    return names;
}

// Bank ids the engine was asked to load or unload, in order.
std::vector<uint32_t> Banks(const char* call)
{
    std::vector<uint32_t> ids;
    for (const std::string& line : SoundEngine::Test::JournalLines())
    {
        // The closing quote is part of the search, so a call whose name merely begins the same way
        // is not counted.
        if (line.find(std::string("\"call\":\"") + call + "\"") == std::string::npos)
            continue;
        const size_t at = line.find("\"ids\":[");
        // stoul stops at the first character that is not a digit, so only the first id of a line
        // is taken.
        if (at != std::string::npos)
            ids.push_back(static_cast<uint32_t>(std::stoul(line.substr(at + 7))));
    }
    return ids;
}

TEST(AudioSoundbanksList, SectionsLinesAndComments)
{
    // Each odd line tests one rule: a name before the first section, an indented name, an unknown
    // section and a section in the wrong case are all dropped, while blank lines, a carriage
    // return and a last line without a newline do no harm.
    const std::string ini = "before.bnk\n"
                            "[Menu]\r\na.bnk\nb.bnk\n\n\nc.bnk\n"
                            " indented.bnk\n"
                            "; only a comment\n"
                            "[Other]\nother.bnk\n"
                            "[global]\nlower.bnk\n"
                            "[Global]\nx.bnk ; the spaces before the comment stay\n"
                            "[FMV]\nlast.bnk";
    Content content(ini, {}, "");
    ASSERT_TRUE(AudioSoundbanks::Start());
    EXPECT_EQ(GroupNames(1), (std::vector<std::string>{"c.bnk", "b.bnk", "a.bnk"}));
    // The comment is blanked, not cut off: one space plus the 36 characters from the semicolon on
    // leave 37 spaces after the name.
    EXPECT_EQ(GroupNames(0), (std::vector<std::string>{"x.bnk" + std::string(37, ' ')}));
    EXPECT_EQ(GroupNames(5), (std::vector<std::string>{"last.bnk"}));
    for (uint32_t group : {2u, 3u, 4u})
        EXPECT_TRUE(GroupNames(group).empty()) << group;

    bool globalOrMenu = false;
    const std::string extra = (content.folder / "Extra.ini").string();
    WriteFile(extra, "[3D]\nthree.bnk\n");
    // Appends a file that has only a [3D] section, so the flag has to stay false and the Menu list
    // has to survive.
    EXPECT_TRUE(AudioSoundbanks::ReadBankList(Platform::Utf8ToUtf16(extra).c_str(), true, &globalOrMenu));
    EXPECT_FALSE(globalOrMenu);
    EXPECT_EQ(GroupNames(4), (std::vector<std::string>{"three.bnk"}));
    EXPECT_EQ(GroupNames(1).size(), 3u) << "append keeps the lists";
    // A missing file is reported as false, and the flag pointer may be null.
    EXPECT_FALSE(AudioSoundbanks::ReadBankList(u"Missing.ini", true, nullptr));
}

TEST(AudioSoundbanksGroups, LoadOnceRetryFailedAndStopOrder)
{
    // b.bnk is listed but not written, so the Menu group fails in part.
    Content content("[Global]\ng.bnk\n[Menu]\na.bnk\nb.bnk\nc.bnk\n[InGame]\nin.bnk\n",
                    {"Init.bnk", "g.bnk", "a.bnk", "c.bnk", "in.bnk"}, "");
    ASSERT_TRUE(AudioSoundbanks::Start());
    EXPECT_EQ(AudioSoundbanks::GetInitBankId(), BankIdOf("Init.bnk"));
    EXPECT_EQ(Banks("SoundEngine::LoadBank"), (std::vector<uint32_t>{BankIdOf("Init.bnk"), BankIdOf("g.bnk")}));

    // Taking the journal empties it, so the next check sees only the calls made after this point.
    SoundEngine::Test::TakeJournal();
    EXPECT_FALSE(AudioSoundbanks::LoadTextTable(1)) << "b.bnk is missing";
    EXPECT_EQ(Banks("SoundEngine::LoadBank"), (std::vector<uint32_t>{BankIdOf("c.bnk"), BankIdOf("a.bnk")}))
        << "c.bnk first: the list runs newest first";
    SoundEngine::Test::TakeJournal();
    WriteFile(content.folder / "b.bnk", Bank(BankIdOf("b.bnk")));
    // The base catalog is created again after b.bnk is written, so the retry runs with the file
    // present.
    FileSystem::CatalogManager::CreateBaseCatalog(Platform::Utf8ToUtf16(content.folder.string()).c_str());
    EXPECT_TRUE(AudioSoundbanks::LoadTextTable(1));
    EXPECT_EQ(Banks("SoundEngine::LoadBank"), (std::vector<uint32_t>{BankIdOf("b.bnk")})) << "only the failed one";
    EXPECT_TRUE(AudioSoundbanks::LoadTextTable(1));
    EXPECT_TRUE(AudioSoundbanks::LoadTextTable(2));

    // Groups run from 0 to 5, so 6 is the first number out of range.
    EXPECT_FALSE(AudioSoundbanks::LoadTextTable(6));
    EXPECT_FALSE(AudioSoundbanks::UnloadBankGroup(6));

    SoundEngine::Test::TakeJournal();
    AudioSoundbanks::Stop();
    EXPECT_FALSE(AudioSoundbanks::IsReady());
    // Menu and InGame go before Global, and Init goes last. Within a group the list order counts,
    // not the load order: b.bnk was loaded last but is unloaded between c.bnk and a.bnk.
    EXPECT_EQ(Banks("SoundEngine::UnloadBank"),
              (std::vector<uint32_t>{BankIdOf("c.bnk"), BankIdOf("b.bnk"), BankIdOf("a.bnk"), BankIdOf("in.bnk"),
                                     BankIdOf("g.bnk"), BankIdOf("Init.bnk")}));
    SoundEngine::Test::TakeJournal();
    AudioSoundbanks::Stop();
    EXPECT_TRUE(SoundEngine::Test::JournalLines().empty()) << "stop when not ready does nothing";
}

TEST(AudioSoundbanksEvents, FoundByTheHashOfTheNameAsWritten)
{
    // Events lacking a name or an id, or with an id that is not a number, must be skipped without
    // ending the read, and so must a bank with no events. "Twice" appears in two banks to show
    // which one wins.
    const std::string xml = "<?xml version=\"1.0\"?>\n<SoundBanksInfo><SoundBanks>"
                            "<SoundBank Id=\"1\"><Path>one.bnk</Path><IncludedEvents>"
                            "<Event Id=\"123\" Name=\"Play_X\"/><Event Id=\"7\"/><Event Name=\"No_Id\"/>"
                            "<Event Id=\"12x\" Name=\"Bad_Id\"/><Event Id=\"200\" Name=\"Twice\"/>"
                            "</IncludedEvents></SoundBank>"
                            "<SoundBank Id=\"2\"/>"
                            "<SoundBank Id=\"3\"><IncludedEvents><Event Id=\"300\" Name=\"Twice\"/>"
                            "<Event Id=\"400\" Name=\"" +
                            std::string(600, 'n') +
                            "\"/>"
                            "</IncludedEvents></SoundBank></SoundBanks></SoundBanksInfo>\n";
    Content content("", {}, xml);
    ASSERT_TRUE(AudioSoundbanks::Start());
    struct Case
    {
        std::string name;
        uint32_t id;
    };
    // The first "Twice" wins with 200. The 600-letter name is kept as its first 511 letters, so
    // the hash of 511 letters finds 400 and the hash of the full name finds nothing.
    const Case cases[] = {{"Play_X", 123},
                          {"play_x", AudioSoundbanks::kNoId},
                          {"Twice", 200},
                          {"No_Id", AudioSoundbanks::kNoId},
                          {"Bad_Id", AudioSoundbanks::kNoId},
                          {std::string(511, 'n'), 400},
                          {std::string(600, 'n'), AudioSoundbanks::kNoId}};
    for (const Case& c : cases)
        EXPECT_EQ(AudioSoundbanks::FindSwitchFlags(Platform::HashString(c.name.c_str())), c.id) << c.name.substr(0, 20);
}

TEST(AudioSoundbanksStart, FailedStartLeavesAudioOff)
{
    Content content("[Global]\ng.bnk\n", {"g.bnk"}, "");
    // The forced failure is a global switch; it is turned off straight after the call so that it
    // cannot reach other tests.
    Platform::SetTestFailure("audio-start", true);
    EXPECT_FALSE(AudioSoundbanks::Start());
    Platform::SetTestFailure("audio-start", false);
    EXPECT_FALSE(AudioSoundbanks::IsReady());
    EXPECT_EQ(AudioSoundbanks::AcquireGameObject(), AudioSoundbanks::kNoId);
    // Rendering has to be harmless while audio is off.
    AudioSoundbanks::RenderAudio();
    EXPECT_TRUE(Banks("SoundEngine::LoadBank").empty());
    // Stop in the destructor does nothing when the catalogue is not ready, so the test ends the
    // audio layer itself.
    LLAudio::Term();
}
} // namespace AudioSoundbanksTests
