/*
 * Changes art after a first load and checks, through exact log lines and call counts, what the
 * next pass reloads. A change marks libraries or consumers dirty without loading anything; the
 * following pass then reads the marked packages, configures the marked consumers and notifies
 * listeners and reload callbacks. The fixture registers one library object under two names, each
 * used by a different consumer, so one package change reaches both consumers. Most tests run
 * without job workers, which keeps a pass on the calling thread; one starts workers to check the
 * worker index handed to listeners.
 */
#include "Graphics/ArtDefs/ArtDefManager.h"
#include "Graphics/ArtDefs/AssetLibraryRegistry.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"

#include "Platform/Jobs/JobManager.h"
#include "Platform/Utf.h"
#include "BLP/Tests/LoaderTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <set>
#include <thread>

namespace
{
// Counts its calls and the worker indices and threads they ran on.
class CountingListener final : public IArtDefListener, public IArtDefReloadCallback
{
public:
    // Both interfaces end in Note, so one class can stand for a listener or a reload callback and
    // is counted the same way.
    void OnArtDefsChanged(uint32_t workerIndex) override { Note(workerIndex); }
    void OnReload(uint32_t workerIndex) override { Note(workerIndex); }

    uint32_t Calls() const
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_nCalls;
    }
    // Runs at the end of each call, on the notifying thread; empty by default. Tests use it to
    // call back into the manager from within a notification.
    std::function<void()> inside;
    std::set<std::thread::id> threads;
    // Stays false after one mismatch, so a single wrong index in any call is still seen at the end
    // of the test.
    bool workerIndexMatched = true;

private:
    void Note(uint32_t workerIndex)
    {
        {
            // The lock covers only the counters and is released before inside runs. The mutex is
            // not recursive, so a hook that called Calls() on this object while it was held would
            // block itself.
            std::lock_guard<std::mutex> guard(m_Lock);
            ++m_nCalls;
            threads.insert(std::this_thread::get_id());
            workerIndexMatched = workerIndexMatched && workerIndex == uint32_t(Platform::JobManager::GetWorkerIndex());
        }
        if (inside)
            inside();
    }
    mutable std::mutex m_Lock;
    uint32_t m_nCalls = 0;
};

// Two consumers: "Units" reads the library "Lamps", "Clutter" the same library under its second
// name "Lights"; both read "Shared.artdef" besides their own. The library holds one package.
class ArtDefHotReloadTest : public ::testing::Test
{
public: // the case table's changes reach in
    void SetUp() override
    {
        // The manager comes first, but the provider is filled afterwards, before any pass asks it
        // for data. Both library names are registered with the same object, which is what lets one
        // package change mark two libraries.
        m_Manager = ArtDefManager::Setup(&m_Provider);
        AssetLibraryRegistry::Get().RegisterLibrary("Lamps", &m_Library);
        AssetLibraryRegistry::Get().RegisterLibrary("Lights", &m_Library);
        m_Package = WritePackage("Base/lamps.blp");
        m_Provider.Library("Lamps", {"lamps"});
        m_Provider.Library("Lights", {"lamps"});
        m_Provider.PackageFiles("lamps", {{m_Provider.HashName("Base"), Platform::Utf8ToUtf16(m_Package)}});
        m_Provider.order = {m_Provider.HashName("Base"), m_Provider.HashName("Mod")};
        Declare("Units", "Lamps");
        Declare("Clutter", "Lights");
        m_Manager->RegisterConsumer("Units", &m_Units, 1);
        m_Manager->RegisterConsumer("Clutter", &m_Clutter, 1);
    }
    void TearDown() override
    {
        // The manager goes first, while the library and consumers it refers to are still alive;
        // only then is the library taken out of the global registry. One call with the object's
        // address is used for both of its names.
        ArtDefManager::Shutdown();
        AssetLibraryRegistry::Get().UnregisterLibrary(&m_Library);
    }

    // The empty write yields the path inside the temporary folder; the built package with its one
    // entry "Desk" then replaces the empty content.
    std::string WritePackage(const std::string& relative)
    {
        const std::string path = m_Folder.Write(relative, "");
        LoaderTest::WriteBytes(path, LoaderTest::BuildFile(LoaderTest::FileLayout(LoaderTest::BuildBody({{"Desk"}}))));
        return path;
    }
    void Declare(const std::string& name, const std::string& library)
    {
        m_Provider.Consumer(name, {name + ".artdef", "Shared.artdef"}, {library});
        const std::string text = ArtTest::ArtDefText(name, "Items", {{"Item", "Size", 1.0f}});
        m_Provider.ArtDefFiles(name + ".artdef", {Platform::Utf8ToUtf16(m_Folder.Write(name + ".artdef", text))});
        // Both consumers' calls write this same file, so the later call's text is what stays on
        // disk. The tests depend only on both consumers listing the file, not on what it holds.
        m_Provider.ArtDefFiles("Shared.artdef", {Platform::Utf8ToUtf16(m_Folder.Write("Shared.artdef", text))});
    }
    void Pass()
    {
        // Issuing and waiting belong together: with job workers running, the counts may be read
        // only after WaitForLoads returns.
        m_Manager->IssueAllLoads(0);
        m_Manager->WaitForLoads();
    }

    ArtTest::TempFolder m_Folder;
    ArtTest::MemoryProvider m_Provider;
    ArtTest::LogCapture m_Log;
    ArtTest::RecordingLibrary m_Library{"Lamps"};
    ArtTest::RecordingConsumer m_Units;
    ArtTest::RecordingConsumer m_Clutter;
    std::string m_Package;
    ArtDefManager* m_Manager = nullptr;
};

// Each case loads everything once, applies one change and compares the marks it logs, then runs a
// second pass and counts what was loaded again.
TEST_F(ArtDefHotReloadTest, EachChangeMarksExactlyItsDependentsAndTheNextPassReloadsOnlyThose)
{
    const std::string lampsDirty = " Library 'Lamps' has been marked dirty due to one or more BLP changes.\r\n";
    const std::string lightsDirty = " Library 'Lights' has been marked dirty due to one or more BLP changes.\r\n";
    const std::string unitsByLibrary =
        " Consumer 'Units' has been marked because one of the libraries that it depends on has changed.\r\n";
    const std::string clutterByLibrary =
        " Consumer 'Clutter' has been marked because one of the libraries that it depends on has changed.\r\n";
    struct Case
    {
        const char* name;
        std::function<void(ArtDefHotReloadTest&)> change;
        std::vector<std::string> lines; // each exactly once
        uint32_t reconfigured;          // of each consumer, in the next pass
        uint32_t packagesRead;          // in the next pass
    };
    // Some names are spelled in another letter case than they were declared with ("LAMPS" for
    // "lamps", "shared.ARTDEF" for "Shared.artdef"), so these changes find their targets only if
    // the name hash ignores case.
    const Case cases[] = {
        {"changed BLP of a library with two names",
         [](ArtDefHotReloadTest& t) { t.m_Manager->MarkLibrariesDirtyForBLP(t.m_Provider.HashName("LAMPS")); },
         {lampsDirty, lightsDirty, unitsByLibrary, clutterByLibrary},
         1,
         1},
        {"changed BLP that no library uses",
         [](ArtDefHotReloadTest& t) { t.m_Manager->MarkLibrariesDirtyForBLP(t.m_Provider.HashName("nowhere")); },
         {},
         0,
         0},
        {"art definition read by both consumers",
         [](ArtDefHotReloadTest& t) {
             t.m_Manager->MarkConsumersDirtyForArtDef(t.m_Provider.HashName("shared.ARTDEF"));
         },
         {" Consumer 'Units' has been marked dirty due to an ArtDef changing.\r\n",
          " Consumer 'Clutter' has been marked dirty due to an ArtDef changing.\r\n"},
         1,
         0},
        {"art definition read by one consumer",
         [](ArtDefHotReloadTest& t) {
             t.m_Manager->MarkConsumersDirtyForArtDef(t.m_Provider.HashName("Units.artdef"));
         },
         {" Consumer 'Units' has been marked dirty due to an ArtDef changing.\r\n"},
         1,
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new manager starts without the fixture's consumers and without marks of the case
        // before, so the local consumers' counts begin at 0. The library needs no new registration
        // because the registry is separate from the manager.
        ArtDefManager::Shutdown();
        m_Manager = ArtDefManager::Setup(&m_Provider);
        ArtTest::RecordingConsumer units, clutter;
        m_Manager->RegisterConsumer("Units", &units, 1);
        m_Manager->RegisterConsumer("Clutter", &clutter, 1);
        Pass();
        ASSERT_EQ(units.Configures(), 1u);
        ASSERT_EQ(clutter.Configures(), 1u);
        m_Log.Clear();
        c.change(*this);
        std::vector<std::string> marks = m_Log.Lines();
        // The order in which dependents are marked is not part of the expectation, so both lists
        // are sorted. Comparing whole lists also makes an unexpected extra mark fail.
        std::sort(marks.begin(), marks.end());
        std::vector<std::string> wanted = c.lines;
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(marks, wanted);
        m_Log.Clear();
        Pass();
        // A case with exactly one expected line marks Units alone. In the last case reconfigured
        // is 1, so Units ends at 1 + 1 = 2 configures while Clutter stays at 1.
        const bool onlyUnits = c.lines.size() == 1;
        EXPECT_EQ(units.Configures(), 1u + c.reconfigured);
        EXPECT_EQ(clutter.Configures(), 1u + (onlyUnits ? 0u : c.reconfigured));
        // The first case expects 1 and not 2: both library names are dirty, but they stand for one
        // object, whose package is read once.
        EXPECT_EQ(m_Log.Count(" Loading BLP: "), c.packagesRead);
        if (c.reconfigured == 0)
        {
            EXPECT_EQ(m_Log.Lines(), std::vector<std::string>{" **** IssueAllLoads ****\r\n"}) << "nothing to load";
        }
    }
}

TEST_F(ArtDefHotReloadTest, FullReloadAfterAChangedArtSetReloadsEveryPackageOfTheLibrary)
{
    // This pass loads the package from its Base file alone, the state against which the later
    // calls judge whether the art changed.
    Pass();
    ASSERT_EQ(m_Units.Configures(), 1u);
    // Unchanged art: nothing is marked.
    m_Manager->MarkLibraryForFullReload();
    EXPECT_EQ(m_Log.Count(" Library '"), 0u);
    Pass();

    // A mod brings a second file of the package.
    const std::string mod = WritePackage("Mod/lamps.blp");
    // The provider now answers with two files for the same package, so the set of files differs
    // from the one loaded.
    m_Provider.PackageFiles("lamps", {{m_Provider.HashName("Base"), Platform::Utf8ToUtf16(m_Package)},
                                      {m_Provider.HashName("Mod"), Platform::Utf8ToUtf16(mod)}});
    m_Log.Clear();
    m_Manager->MarkLibraryForFullReload();
    // Unlike in the case table the lines are not sorted: the consumers are marked before the
    // libraries, and this order is checked.
    EXPECT_EQ(
        m_Log.Lines(),
        (std::vector<std::string>{
            " Consumer 'Units' has been marked because one of the libraries that it depends on has changed.\r\n",
            " Consumer 'Clutter' has been marked because one of the libraries that it depends on has changed.\r\n",
            " Library 'Lamps' has been marked for a full reload due to one or more BLP changes.\r\n",
            " Library 'Lights' has been marked for a full reload due to one or more BLP changes.\r\n"}));
    m_Log.Clear();
    Pass();
    EXPECT_EQ(m_Log.Count(" Loading BLP: " + m_Package), 1u);
    EXPECT_EQ(m_Log.Count(" Loading BLP: " + mod), 1u);
    EXPECT_EQ(m_Units.Configures(), 2u);
    EXPECT_EQ(m_Clutter.Configures(), 2u);

    // The flag lasts one pass: a later BLP change reads only what is dirty again, as a plain load.
    m_Manager->MarkLibrariesDirtyForBLP(m_Provider.HashName("lamps"));
    m_Log.Clear();
    Pass();
    EXPECT_EQ(m_Log.Count(" Loading BLP: "), 2u) << "both files of the one changed package";
    // One configure each from the first pass, the full reload and this change; the pass over
    // unchanged art added none.
    EXPECT_EQ(m_Units.Configures(), 3u);
}

TEST_F(ArtDefHotReloadTest, ListenersAndReloadCallbacksRunOncePerPassWhateverTheirRegistrations)
{
    CountingListener listener;
    CountingListener callback;
    CountingListener idle;
    // One listener is registered for both consumers, once under a name in another letter case.
    // "Nobody" is no registered consumer, so its listener must stay at 0 calls.
    m_Manager->RegisterListener("Units", &listener);
    m_Manager->RegisterListener("clutter", &listener);
    m_Manager->RegisterListener("Nobody", &idle);
    m_Manager->RegisterReloadCallback(&callback);
    m_Manager->RegisterReloadCallback(&callback);
    Pass();
    EXPECT_EQ(listener.Calls(), 1u) << "once although both of its consumers were configured";
    EXPECT_EQ(idle.Calls(), 0u);
    EXPECT_EQ(callback.Calls(), 1u) << "one Reload Job a pass for two registrations";
    EXPECT_EQ(m_Log.Count(" Notified all changed consumer listeners.\r\n"), 1u);

    // Only Units again: the listener runs once more, the callback with every pass.
    m_Manager->MarkConsumersDirtyForArtDef(m_Provider.HashName("Units.artdef"));
    Pass();
    EXPECT_EQ(listener.Calls(), 2u);
    EXPECT_EQ(callback.Calls(), 2u);
    // A load of one consumer is a pass of its own: it reaches the listener through Clutter and
    // runs the reload callback as well. No wait is needed since no job workers run in this test.
    m_Manager->IssueLoadByConsumer("Clutter");
    EXPECT_EQ(listener.Calls(), 3u);
    EXPECT_EQ(callback.Calls(), 3u);
}

TEST_F(ArtDefHotReloadTest, ListenersRunOnWorkersWithTheirOwnWorkerIndex)
{
    Platform::JobManager::Init(4);
    std::vector<std::unique_ptr<CountingListener>> listeners;
    for (int i = 0; i < 6; ++i)
    {
        listeners.push_back(std::make_unique<CountingListener>());
        // Listeners 0, 2 and 4 follow Units and 1, 3 and 5 follow Clutter.
        m_Manager->RegisterListener(i % 2 == 0 ? "Units" : "Clutter", listeners.back().get());
    }
    CountingListener callback;
    m_Manager->RegisterReloadCallback(&callback);
    for (uint32_t pass = 1; pass <= 3; ++pass)
    {
        // Both consumers read this file, so each pass configures both and every listener gains
        // exactly one call. In the first pass nothing is loaded yet, and the mark must not add a
        // second call.
        m_Manager->MarkConsumersDirtyForArtDef(m_Provider.HashName("Shared.artdef"));
        Pass();
        for (const auto& listener : listeners)
            EXPECT_EQ(listener->Calls(), pass);
        EXPECT_EQ(callback.Calls(), pass);
    }
    for (const auto& listener : listeners)
        EXPECT_TRUE(listener->workerIndexMatched);
    // The manager is shut down before the job workers it uses and before the local listeners it
    // points to go out of scope. A new one is then set up so that TearDown finds a manager to shut
    // down.
    ArtDefManager::Shutdown();
    Platform::JobManager::Shutdown();
    m_Manager = ArtDefManager::Setup(&m_Provider);
}

TEST_F(ArtDefHotReloadTest, RegistrationFromAListenerOrCallbackIsRefusedWithoutDeadlock)
{
    CountingListener late;
    CountingListener listener;
    CountingListener callback;
    // The hooks ask for the manager again from inside the notification. If registration waited for
    // the notification to end, this would never return; it has to be refused and logged instead.
    listener.inside = [&] { ArtDefManager::Get()->RegisterListener("Units", &late); };
    callback.inside = [&] { ArtDefManager::Get()->RegisterReloadCallback(&late); };
    m_Manager->RegisterListener("Units", &listener);
    m_Manager->RegisterReloadCallback(&callback);
    Pass();
    EXPECT_EQ(listener.Calls(), 1u);
    EXPECT_EQ(callback.Calls(), 1u);
    EXPECT_EQ(m_Log.Count(" Refused to register a listener from a listener or reload callback.\r\n"), 1u);
    EXPECT_EQ(m_Log.Count(" Refused to register a reload callback from a listener or reload callback.\r\n"), 1u);
    m_Manager->MarkConsumersDirtyForArtDef(m_Provider.HashName("Units.artdef"));
    // With the hooks cleared, the second pass makes no new attempt, so a call to late could come
    // only from the refused registrations.
    listener.inside = nullptr;
    callback.inside = nullptr;
    Pass();
    EXPECT_EQ(late.Calls(), 0u) << "neither refused registration took effect";
    // Outside a notification, registration works as before.
    m_Manager->RegisterListener("Units", &late);
    m_Manager->MarkConsumersDirtyForArtDef(m_Provider.HashName("Units.artdef"));
    Pass();
    EXPECT_EQ(late.Calls(), 1u);
}
} // namespace
