// The shipped test content (Tests/Fixtures): the catalogue starts over it, and independent
// tools check what the journal shows: xmllint the event table, python3 the FNV-1 ids and the
// FNV-1a name hashes.
#include "App/Audio/AudioSoundbanks.h"
#include "Audio/LLAudio.h"
#include "FileSystem/Catalog/CatalogManager.h"
#include "Platform/Utf.h"
#include "SoundEngine/SoundEngine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace AudioFixtureTests
{
namespace fs = std::filesystem;

// Built from the source path, so the tests need the source tree at hand but do not depend on the
// working directory.
fs::path Fixtures()
{
    return fs::path(__FILE__).parent_path() / "Fixtures";
}

// The command's standard output; status receives its exit status.
std::string Output(const std::string& command, int& status)
{
    // The command goes through the shell, which is why callers put paths in single quotes. Error
    // output is captured only when the command itself ends in 2>&1.
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
    {
        status = -1;
        return out;
    }
    char buffer[256];
    // Reads at most 255 characters at a time; longer lines arrive in pieces and are joined again
    // by the append.
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
        out += buffer;
    // This is the wait status from pclose, not the bare exit code, so callers only compare it with
    // 0.
    status = pclose(pipe);
    return out;
}

// Mounts the fixtures for the length of a test. The destructor also runs when an ASSERT leaves the
// test early, so the next test starts without a mounted catalog.
struct OverFixtures
{
    OverFixtures()
    {
        FileSystem::CatalogManager::InitializeNameTables(0, 0, 0);
        FileSystem::CatalogManager::CreateBaseCatalog(Platform::Utf8ToUtf16(fs::absolute(Fixtures()).string()).c_str());
        // Switched on before the test calls Start, so that the loads made by Start are recorded as
        // well.
        SoundEngine::Test::KeepJournal(true);
    }
    ~OverFixtures()
    {
        // The catalogue stops while its file catalog is still mounted; the name tables go last, as
        // they were set up first.
        AudioSoundbanks::Stop();
        SoundEngine::Test::KeepJournal(false);
        FileSystem::CatalogManager::Shutdown();
        FileSystem::CatalogManager::ShutdownNameTables();
    }
};

// The catalogue's steps and the engine's calls of one line, as "call ids text".
std::vector<std::string> Steps(const std::vector<std::string>& journal, const std::string& prefix)
{
    // Picks the fields out by plain text search: a line with call "AudioSoundbanks::LoadBank", ids
    // [1] and text "Init.bnk" becomes "AudioSoundbanks::LoadBank 1 Init.bnk". Lines without ids or
    // text simply give a shorter step.
    std::vector<std::string> steps;
    for (const std::string& line : journal)
    {
        const size_t call = line.find("\"call\":\"") + 8;
        const std::string name = line.substr(call, line.find('"', call) - call);
        // A match at position 0 only, so the prefix has to open the call name.
        if (name.rfind(prefix, 0) != 0)
            continue;
        std::string step = name;
        const size_t ids = line.find("\"ids\":[");
        if (ids != std::string::npos)
            step += " " + line.substr(ids + 7, line.find(']', ids) - ids - 7);
        const size_t text = line.find("\"text\":\"");
        if (text != std::string::npos)
            step += " " + line.substr(text + 8, line.find('"', text + 8) - text - 8);
        steps.push_back(step);
    }
    return steps;
}

TEST(AudioFixtures, StartLoadsTheListInitAndGlobalThenEveryEventPlays)
{
    int status = 0;
    Output("xmllint --noout '" + (Fixtures() / "SoundbanksInfo.xml").string() + "' 2>&1", status);
    EXPECT_EQ(status, 0) << "xmllint refuses the fixture event table";

    OverFixtures content;
    ASSERT_TRUE(AudioSoundbanks::Start());
    EXPECT_EQ(
        Steps(SoundEngine::Test::JournalLines(), "AudioSoundbanks::"),
        (std::vector<std::string>{"AudioSoundbanks::ReadBankList 1 Banks.ini", "AudioSoundbanks::LoadBank 1 Init.bnk",
                                  "AudioSoundbanks::LoadTextTable 0,1 Global"}));
    // Start has loaded Init and Global, banks 1 and 2; these two groups add banks 3 and 4, giving
    // the engine's load order below.
    EXPECT_TRUE(AudioSoundbanks::LoadTextTable(1));
    EXPECT_TRUE(AudioSoundbanks::LoadTextTable(AudioSoundbanks::kGroupFMV));
    EXPECT_EQ(Steps(SoundEngine::Test::JournalLines(), "SoundEngine::LoadBank"),
              (std::vector<std::string>{"SoundEngine::LoadBank 1", "SoundEngine::LoadBank 2", "SoundEngine::LoadBank 3",
                                        "SoundEngine::LoadBank 4"}));

    const uint32_t object = AudioSoundbanks::AcquireGameObject();
    EXPECT_EQ(object, 1u);
    const char* const names[] = {"Play_Click", "Play_Steady_Tone", "Play_Menu_Theme", "Play_Intro_Film",
                                 "Stop_Intro_Film"};
    // A post returns 0 when the engine refuses it, so each name needs its bank loaded by now. The
    // posts also put the event ids into the journal that the script reads.
    for (const char* name : names)
        EXPECT_NE(LLAudio::PostEvent(object, LLAudio::GetIDFromString(name)), 0u) << name;

    // The process id keeps test runs side by side from sharing a file.
    const fs::path journal = fs::temp_directory_path() / ("audio-fixtures-" + std::to_string(::getpid()) + ".jsonl");
    {
        // The inner scope closes the stream, so the whole journal is on disk before the script
        // opens it.
        std::ofstream out(journal);
        for (const std::string& line : SoundEngine::Test::JournalLines())
            out << line << '\n';
    }
    const std::string hashes = Output("python3 '" + (Fixtures() / "check_ids.py").string() + "' '" +
                                          (Fixtures() / "SoundbanksInfo.xml").string() + "' '" + journal.string() + "'",
                                      status);
    fs::remove(journal);
    EXPECT_EQ(status, 0) << hashes;
    // The catalogue finds each event by the script's FNV-1a of its name.
    std::istringstream rows(hashes);
    std::string name;
    uint32_t nameHash = 0, id = 0;
    int count = 0;
    while (rows >> name >> nameHash >> id)
    {
        // FindSwitchFlags takes the hash of an event name and returns the event's id.
        EXPECT_EQ(AudioSoundbanks::FindSwitchFlags(nameHash), id) << name;
        EXPECT_EQ(LLAudio::GetIDFromString(name.c_str()), id) << name;
        ++count;
    }
    // Without this count, empty script output would skip the loop and pass unnoticed. Five is the
    // number of names posted above.
    EXPECT_EQ(count, 5);
}

// The fixture banks are what the bank tool makes of their description.
TEST(AudioFixtures, BanksAreTheBankToolsOutput)
{
    const fs::path folder = fs::temp_directory_path() / ("audio-fixture-banks-" + std::to_string(::getpid()));
    // Five steps up from this file pass Tests, Audio, App and Src and end at the folder that holds
    // both Src and Sdk.
    const fs::path tool = fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path().parent_path() /
                          "Sdk" / "SoundEngine" / "Tests" / "Tools" / "make_bank.py";
    int status = 0;
    const std::string out = Output("python3 '" + tool.string() + "' '" + (Fixtures() / "banks.json").string() + "' '" +
                                       folder.string() + "' 2>&1",
                                   status);
    // Has to end the test on failure: the directory walk below throws if the tool made no folder.
    ASSERT_EQ(status, 0) << out;
    // A file that cannot be opened reads as an empty string, so a made bank with no fixture of the
    // same name shows up as a difference.
    const auto bytes = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    int banks = 0;
    for (const auto& made : fs::directory_iterator(folder))
    {
        EXPECT_EQ(bytes(made.path()), bytes(Fixtures() / made.path().filename())) << made.path().filename();
        ++banks;
    }
    // The loop only visits what the tool made; the count catches a bank it left out.
    EXPECT_EQ(banks, 4);
    fs::remove_all(folder);
}
} // namespace AudioFixtureTests
