// The application's art hot-load handlers over a real provider and manager: each change marks
// what depends on it and, except for dependency files, runs one pass in the calling order the
// handlers keep ("ArtDef.log" shows it).
#include "App/Tests/GameCoreSupport/GameCoreTestSupport.h"

#include "App/Graphics/ArtDefProvider.h"
#include "App/Tuner/HotLoadBatch.h"
#include "App/Vlq6App.h"
#include "Events/Systems/LocalMachinePayloads.h"
#include "Graphics/ArtDefs/ArtDefManager.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "Platform/TextHash.h"
#include "Platform/Utf.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using ArtTest::ConsumerDep;

// Runs the application's hot-load handlers against a provider and a manager built over a temporary
// folder of three packages, where Later requires Mod and Mod requires Core. SetUp loads them,
// registers one recording consumer and leaves it configured once with an empty log. Each test then
// calls a handler on the application and judges it by the log lines, their order and the
// consumer's configure count. Provider and manager are reached through static calls, so TearDown
// must shut both down before the next test's SetUp.
struct ArtHotloadHandlerTest : GameCoreTest::GameCoreFixture
{
    void SetUp() override
    {
        GameCoreFixture::SetUp();
        ASSERT_EQ(ArtDefProvider::Get(), nullptr);
        const std::string text = ArtTest::ArtDefText("Units", "Items", {{"Item", "Size", 1.0f}});
        root.Write("Base/ArtDefs/Units.artdef", text);
        root.Write("Base/Core.dep", ArtTest::DepText("Core", "core", {}, {ConsumerDep{"Units", {"Units.artdef"}, {}}}));
        root.Write("Mod/ArtDefs/Units.artdef", text);
        modDep = root.Write("Mod/Mod.dep", ArtTest::DepText("Mod", "mod", {{"Core", "core"}},
                                                            {ConsumerDep{"Units", {"Units.artdef"}, {}}}));
        // Core is not among the paths loaded below, so its files must be on disk before Setup is
        // given the folder.
        manager = ArtDefManager::Setup(ArtDefProvider::Setup(root.WidePath().c_str()));
        // "Later" requires "Mod": it is listed first and must still be added after it.
        root.Write("Later/ArtDefs/Units.artdef", text);
        laterDep = root.Write("Later/Later.dep", ArtTest::DepText("Later", "later", {{"Mod", "mod"}},
                                                                  {ConsumerDep{"Units", {"Units.artdef"}, {}}}));
        const std::u16string paths[] = {Platform::Utf8ToUtf16(laterDep), Platform::Utf8ToUtf16(modDep)};
        std::vector<ArtFile> files = LoadArtFiles(paths, 2);
        {
            // The inner block releases the write lock before the manager starts loading.
            const std::unique_ptr<ArtDefLockGuard> lock = ArtDefProvider::Get()->AcquireWriteLock();
            ASSERT_TRUE(ArtDefProvider::Get()->LoadArtContent(files.data(), files.data() + files.size(), nullptr));
        }
        manager->RegisterConsumer("Units", &units, 1);
        manager->IssueAllLoads(0);
        manager->WaitForLoads();
        // The loads must have finished before this count is read; both tests build on the baseline
        // of 1.
        ASSERT_EQ(units.Configures(), 1u);
        log.Clear();
    }
    void TearDown() override
    {
        // The manager was set up on the provider, so it goes down first. The consumer it was given
        // by pointer is a fixture member and outlives this call.
        ArtDefManager::Shutdown();
        ArtDefProvider::Shutdown();
        GameCoreFixture::TearDown();
    }
    // Positions of the first line starting with each prefix, in order; -1 when missing.
    std::vector<long> At(const std::vector<std::string>& prefixes) const
    {
        const std::vector<std::string> lines = log.Lines();
        std::vector<long> at;
        for (const std::string& prefix : prefixes)
        {
            // rfind with position 0 can match only at the start of the line, which makes it a
            // prefix test.
            const auto found = std::find_if(lines.begin(), lines.end(),
                                            [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
            at.push_back(found == lines.end() ? -1 : long(found - lines.begin()));
        }
        return at;
    }

    ArtTest::TempFolder root;
    ArtTest::LogCapture log;
    ArtTest::RecordingConsumer units;
    ArtDefManager* manager = nullptr;
    std::string modDep;
    std::string laterDep;
};

TEST_F(ArtHotloadHandlerTest, EachChangeMarksThenRunsOnePass)
{
    // The case differs from the file's name on purpose: the match must come from the
    // case-insensitive hash.
    const LocalMachineEvent::UInt32Data artDef{Platform::HashStringNoCase("units.ARTDEF")};
    const LocalMachineEvent::UInt32Data consumer{Platform::HashStringNoCase("Units")};
    HotLoadBatch batch;
    // One item names the loaded art definition and the other matches nothing; two items must still
    // give one pass.
    batch.items = {{0, Platform::HashStringNoCase("Units.artdef")}, {1, Platform::HashStringNoCase("nothing")}};
    const struct
    {
        const char* name;
        std::function<void(App::Vlq6App&)> raise;
        std::vector<std::string> ordered; // line prefixes, in this order
    } cases[] = {
        {"art definition",
         [&](App::Vlq6App& app) { app.OnArtDefHotload(&artDef); },
         {" Consumer 'Units' has been marked dirty due to an ArtDef changing.", " **** IssueAllLoads ****",
          " Consumer 'Units' configured in ", " Time spent loading : "}},
        {"batch",
         [&](App::Vlq6App& app) { app.OnBatchedHotLoad(&batch); },
         {" Consumer 'Units' has been marked dirty due to an ArtDef changing.", " **** IssueAllLoads ****",
          " Consumer 'Units' configured in "}},
        {"consumer",
         [&](App::Vlq6App& app) { app.OnArtDefConsumerHotload(&consumer); },
         {" **** IssueLoadByConsumer ****", " Consumer 'Units' configured in ", " Time spent loading : "}},
    };
    // Starts at 1 from SetUp and goes up by exactly one per case, ending at 4.
    uint32_t configures = units.Configures();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        log.Clear();
        c.raise(*m_pApp);
        // Nothing waits here, so the count holds only if the handler finishes its loads before it
        // returns.
        EXPECT_EQ(units.Configures(), ++configures);
        const std::vector<long> at = At(c.ordered);
        // A missing line gives -1, so a sorted list with a front of at least 0 proves that every
        // line was found: {0, 1, -1} is not sorted, and {-1, 0, 1} fails on its front.
        EXPECT_TRUE(std::is_sorted(at.begin(), at.end()) && at.front() >= 0) << ::testing::PrintToString(log.Lines());
        // Either kind of pass counts, but the two together must come to one.
        EXPECT_EQ(log.Count(" **** IssueAllLoads ****") + log.Count(" **** IssueLoadByConsumer ****"), 1u);
    }
    // A package no library uses: marks nothing, and the pass has nothing to load.
    log.Clear();
    const LocalMachineEvent::UInt32Data package{Platform::HashStringNoCase("nothing")};
    m_pApp->OnBLPHotload(&package);
    // Comparing the whole log also rules out a line about marking or time spent; Lines() keeps the
    // line endings.
    EXPECT_EQ(log.Lines(), std::vector<std::string>{" **** IssueAllLoads ****\r\n"});
    EXPECT_EQ(units.Configures(), configures);
    // UI packages reload the "UI" consumers only.
    log.Clear();
    // The handler has to accept a null payload. The fixture registers no "UI" consumer, so only
    // the heading is logged and the count stays at 4.
    m_pApp->OnUIBLPHotload(nullptr);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{" **** IssueLoadByConsumer ****\r\n"});
    EXPECT_EQ(units.Configures(), configures);
}

TEST_F(ArtHotloadHandlerTest, ChangedDependencyFilesAreTakenOutAndPutBackInRequirementOrderWithoutAPass)
{
    HotLoadBatch batch;
    // Later comes before the Mod it requires, so adding in list order would fail the check below.
    // The third path has no file behind it and must not stop the other two.
    batch.dependencyPaths = {Platform::Utf8ToUtf16(laterDep), Platform::Utf8ToUtf16(modDep),
                             Platform::Utf8ToUtf16(root.Path() + "/Missing.dep")};
    m_pApp->OnBatchedHotLoad(&batch);
    const std::vector<long> at = At({" Removed art file 'Later: later' from the ArtDefProvider.",
                                     " Removed art file 'Mod: mod' from the ArtDefProvider.",
                                     " Added art file 'Mod: mod' to the ArtDefProvider.",
                                     " Added art file 'Later: later' to the ArtDefProvider."});
    // Removal goes from dependent to requirement and adding goes the other way, hence Later, Mod,
    // Mod, Later.
    EXPECT_TRUE(at[0] >= 0 && std::is_sorted(at.begin(), at.end())) << ::testing::PrintToString(log.Lines());
    EXPECT_EQ(log.Count(" **** IssueAllLoads ****"), 0u) << "the next pass loads what changed";
    // Core, Mod and Later: the two files taken out are back once each, and the missing path added
    // nothing.
    EXPECT_EQ(ArtDefProvider::Get()->GetActiveArtFileCount(), 3u);
    EXPECT_EQ(units.Configures(), 1u);
    // The art files' order changed: the next pass configures the consumer again.
    manager->IssueAllLoads(0);
    manager->WaitForLoads();
    EXPECT_EQ(units.Configures(), 2u);
}
} // namespace
