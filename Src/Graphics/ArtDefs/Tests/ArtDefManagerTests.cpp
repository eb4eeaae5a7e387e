/*
 * Checks loading passes of the art definition manager from end to end, using temporary files, an
 * in-memory provider and recording consumers. The provider names each consumer's art definitions
 * and libraries; a pass loads the libraries, merges the files of each definition and hands the
 * result to the consumer's Configure, where the tests read values back. What cannot be read from
 * the merged set is checked through the captured log, often as exact lines and counts. Tests that
 * run many cases shut the manager down and set it up again after each one, so that loaded state
 * and registrations do not carry over.
 */
#include "Graphics/ArtDefs/ArtDefManager.h"
#include "Graphics/ArtDefs/AssetLibraryRegistry.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/Utf.h"
#include "BLP/Tests/LoaderTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <regex>

namespace
{
using ArtTest::FloatElement;

// The two fallbacks tell failures apart: -2 means that the collection or the element was not
// found, -1 that the element exists but gave no float named "Speed".
float ReadSpeed(AssetObjects::ArtDefSet& set, const char* collection, const char* element)
{
    const AssetObjects::ArtDefCollection* found = set.FindCollection("Units", collection);
    const AssetObjects::ArtDefElement* item = found != nullptr ? found->FindElement(element) : nullptr;
    return item != nullptr ? item->m_Fields.GetFloat("Speed", -1.0f) : -2.0f;
}

// Without a running job manager every job runs at once on the calling thread, so a pass is
// deterministic; the worker cases start the manager themselves.
class ArtDefManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The configure order is counted across all recording consumers, so it starts anew for
        // each test.
        ArtTest::RecordingConsumer::ResetOrder();
        m_Manager = ArtDefManager::Setup(&m_Provider);
    }
    void TearDown() override
    {
        // The manager is shut down while the libraries still exist. Both are then unregistered
        // whichever of them the test used, because the registry outlives the fixture and must not
        // keep pointers to its members.
        ArtDefManager::Shutdown();
        AssetLibraryRegistry::Get().UnregisterLibrary(&m_Library);
        AssetLibraryRegistry::Get().UnregisterLibrary(&m_Other);
    }

    // The set is written with the template name "Units" whatever the file is called, which is why
    // ReadSpeed can look it up under that name for each consumer.
    std::u16string WriteArt(const std::string& name, const std::vector<FloatElement>& elements,
                            const std::string& collection = "Scouts")
    {
        return Platform::Utf8ToUtf16(m_Folder.Write(name, ArtTest::ArtDefText("Units", collection, elements)));
    }
    // A consumer reading one art definition of one file, with the given libraries.
    void DeclareConsumer(const std::string& name, const std::vector<std::string>& libraries = {})
    {
        // The file is named after the consumer but its content is the same for all: element
        // "Scout" in "Scouts" with speed 3.
        m_Provider.Consumer(name, {name + ".artdef"}, libraries);
        m_Provider.ArtDefFiles(name + ".artdef", {WriteArt(name + ".artdef", {{"Scout", "Speed", 3.0f}})});
    }
    void Pass()
    {
        m_Manager->IssueAllLoads(0);
        m_Manager->WaitForLoads();
    }
    // Each line once after "Art file '<path>': ", and `count` such lines in all.
    void ExpectFileLines(const std::string& path, const std::vector<std::string>& lines, uint32_t count)
    {
        // The prefix includes the colon after the closing quote. Lines about files that failed to
        // load continue without one, as in "Art file '<path>' cannot be read", and are not counted
        // here.
        const std::string prefix = " Art file '" + path + "': ";
        for (const std::string& line : lines)
            EXPECT_EQ(m_Log.Count(prefix + line), 1u) << line;
        // The total catches lines nobody expected. For cut-off reports it is the eight written
        // lines plus the closing count, so 9.
        EXPECT_EQ(m_Log.Count(prefix), count);
    }
    // A pass of a fresh "Units" consumer, with the log cleared first: the speed of its scout.
    float PassReadingTheScout()
    {
        ArtTest::RecordingConsumer units;
        float speed = 0.0f;
        // Runs inside Configure, while the merged set is at hand. The speed starts at 0, so a pass
        // that never configures leaves 0.
        units.read = [&](AssetObjects::ArtDefSet& set) { speed = ReadSpeed(set, "Scouts", "Scout"); };
        m_Manager->RegisterConsumer("Units", &units, 1);
        m_Log.Clear();
        Pass();
        EXPECT_EQ(units.Configures(), 1u);
        return speed;
    }

    ArtTest::TempFolder m_Folder;
    ArtTest::MemoryProvider m_Provider;
    ArtTest::LogCapture m_Log;
    ArtTest::RecordingLibrary m_Library{"Lamps"};
    ArtTest::RecordingLibrary m_Other{"Shades"};
    ArtDefManager* m_Manager = nullptr;
};

TEST_F(ArtDefManagerTest, PassConfiguresConsumersWithTheirMergedArtAndLogsTimingOnce)
{
    DeclareConsumer("Units");
    ArtTest::RecordingConsumer consumer;
    float speed = 0.0f;
    consumer.read = [&](AssetObjects::ArtDefSet& set) { speed = ReadSpeed(set, "Scouts", "Scout"); };
    m_Manager->RegisterConsumer("Units", &consumer, 1);
    Pass();
    EXPECT_EQ(consumer.Configures(), 1u);
    EXPECT_FLOAT_EQ(speed, 3.0f);
    EXPECT_TRUE(m_Manager->IsConsumerLoaded(&consumer));
    EXPECT_EQ(m_Log.Count(" Consumer 'Units' configured in "), 1u);
    const std::vector<std::string> lines = m_Log.Lines();
    // Each pattern has to match a whole line. Configuring time and saved time may carry a minus
    // sign, as both patterns allow; loading times may not.
    const std::regex formats[] = {
        std::regex(
            R"( Time spent loading libraries: \d+\.\d\d ms\.  Time spent configuring consumers: -?\d+ ms\.\r\n)"),
        std::regex(R"( Time spent loading : \d+ ms\.  Time saved: -?\d+ ms\.\r\n)"),
        std::regex(R"( Little data footprint: \d+\.\d\dMB\r\n)")};
    for (const std::regex& format : formats)
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& l) { return std::regex_match(l, format); }),
                  1);
    // The header has to come before any other line of the pass.
    EXPECT_EQ(lines.front(), " **** IssueAllLoads ****\r\n");

    // Everything loaded: the header alone.
    m_Log.Clear();
    Pass();
    EXPECT_EQ(m_Log.Lines(), std::vector<std::string>{" **** IssueAllLoads ****\r\n"});
    EXPECT_EQ(consumer.Configures(), 1u);
}

// The art refers to an entry that exists only once the library's package is loaded. Looking it up
// inside Configure therefore proves the order: a consumer configured too early would get null.
TEST_F(ArtDefManagerTest, LibraryPackagesLoadBeforeTheConsumerThatResolvesTheirEntries)
{
    AssetLibraryRegistry::Get().RegisterLibrary("Lamps", &m_Library);
    const std::string package = m_Folder.Path() + "/Mod/lamps.blp";
    // The empty write puts the file in place under "Mod"; the next line replaces its content with
    // a package holding the entry "Desk".
    m_Folder.Write("Mod/lamps.blp", "");
    LoaderTest::WriteBytes(package, LoaderTest::BuildFile(LoaderTest::FileLayout(LoaderTest::BuildBody({{"Desk"}}))));
    m_Provider.Library("Lamps", {"lamps"});
    m_Provider.PackageFiles("lamps", {{m_Provider.HashName("Mod"), Platform::Utf8ToUtf16(package)}});
    m_Provider.Consumer("Units", {"Units.artdef"}, {"Lamps"});
    // The value names the entry, its package and its library; "Mesh" is the parameter name under
    // which the consumer asks for it.
    const std::string entry = "<Element class=\"AssetObjects::BLPEntryValue\"><m_EntryName text=\"Desk\"/>"
                              "<m_BLPPackage text=\"lamps\"/><m_LibraryName text=\"Lamps\"/>"
                              "<m_ParamName text=\"Mesh\"/></Element>";
    m_Provider.ArtDefFiles(
        "Units.artdef",
        {Platform::Utf8ToUtf16(m_Folder.Write(
            "Units.artdef",
            ArtTest::ArtDefDocument("Units", ArtTest::CollectionXml("Scouts", ArtTest::ElementXml("Scout", entry)))))});
    ArtTest::RecordingConsumer units;
    const void* resolved = nullptr;
    units.read = [&](AssetObjects::ArtDefSet& set) {
        if (const AssetObjects::ArtDefElement* scout = set.FindElement("Scouts", "Scout"))
            resolved = scout->m_Fields.GetBLPEntry("Mesh");
    };
    m_Manager->RegisterConsumer("Units", &units, 1);
    Pass();
    ASSERT_EQ(units.Configures(), 1u);
    EXPECT_NE(resolved, nullptr);
    EXPECT_EQ(resolved, m_Library.FindEntry("Desk"));
    // The log identifies the library by the low 32 bits of its address. The cast to AssetLibrary
    // comes first because the base part of an object may lie at another address than the object
    // itself.
    const uint32_t identity = uint32_t(reinterpret_cast<uintptr_t>(static_cast<AssetLibrary*>(&m_Library)));
    EXPECT_EQ(m_Log.Count(" Loading BLP: " + package + "  library: " + std::to_string(identity) + "\r\n"), 1u);
    EXPECT_EQ(m_Log.Count(" Loading library Lamps  took "), 1u);
    // Only the ends of the call sequence are fixed here: the package is accepted first and
    // finishing comes last.
    EXPECT_EQ(m_Library.calls.front(), "AcceptPackage");
    EXPECT_EQ(m_Library.calls.back(), "FinishLoad");
}

// Units is both declared and registered before Camera, so Camera coming first can only follow from
// its having no libraries to wait for.
TEST_F(ArtDefManagerTest, ConsumerWithoutLibrariesIsConfiguredBeforeAnyLibraryLoads)
{
    AssetLibraryRegistry::Get().RegisterLibrary("Lamps", &m_Library);
    m_Provider.Library("Lamps", {"lamps"});
    m_Provider.PackageFiles("lamps", {}); // resolves to no file: counts as loaded
    DeclareConsumer("Units", {"Lamps"});
    DeclareConsumer("Camera");
    ArtTest::RecordingConsumer units;
    ArtTest::RecordingConsumer camera;
    m_Manager->RegisterConsumer("Units", &units, 1);
    m_Manager->RegisterConsumer("Camera", &camera, 1);
    Pass();
    ASSERT_EQ(units.Configures(), 1u);
    ASSERT_EQ(camera.Configures(), 1u);
    EXPECT_LT(camera.Order(), units.Order());
    const std::vector<std::string> lines = m_Log.Lines();
    // Gives the index of the first line that starts with the prefix, or the number of lines when
    // there is none.
    const auto at = [&](const std::string& prefix) {
        return std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }) -
               lines.begin();
    };
    EXPECT_LT(at(" Consumer 'Camera' configured"), at(" Loading library Lamps "));
    EXPECT_LT(at(" Loading library Lamps "), at(" Consumer 'Units' configured"));
    EXPECT_EQ(m_Log.Count(" Loading BLP: "), 0u) << "a package without files is never read";
}

// Registrations are told apart by object, not by name: two objects under "Units" count as two
// consumers, while repeating one of them leaves the count at 2.
TEST_F(ArtDefManagerTest, TwoObjectsUnderOneNameAreBothConfiguredAndBothReloadedByName)
{
    DeclareConsumer("Units");
    ArtTest::RecordingConsumer first;
    ArtTest::RecordingConsumer second;
    m_Manager->RegisterConsumer("Units", &first, 1);
    m_Manager->RegisterConsumer("Units", &second, 1);
    m_Manager->RegisterConsumer("Units", &second, 1); // the same object again: ignored
    EXPECT_EQ(m_Manager->GetConsumerCount(), 2u);
    Pass();
    EXPECT_EQ(first.Configures(), 1u);
    EXPECT_EQ(second.Configures(), 1u);
    m_Log.Clear();
    // One call with the name in another letter case reloads both objects, as a single pass with
    // one header and one timing line.
    m_Manager->IssueLoadByConsumer("units");
    EXPECT_EQ(first.Configures(), 2u);
    EXPECT_EQ(second.Configures(), 2u);
    EXPECT_EQ(m_Log.Count(" **** IssueLoadByConsumer ****"), 1u);
    EXPECT_EQ(m_Log.Count(" Time spent loading : "), 1u);
}

TEST_F(ArtDefManagerTest, UnregisteredLibraryEndsThePassWithTheFailureReport)
{
    // The provider knows this library, but no object is registered for it in the registry, so the
    // consumer's dependency can never be met.
    m_Provider.Library("Nowhere", {"nowhere"});
    DeclareConsumer("Units", {"Nowhere"});
    ArtTest::RecordingConsumer units;
    // The assignee's name reappears after "@assign" in the failure report below.
    m_Manager->SetReportAssignee("art-team");
    m_Manager->RegisterConsumer("Units", &units, 1);
    Pass();
    EXPECT_EQ(units.Configures(), 0u);
    EXPECT_EQ(
        m_Log.Count(" Failed to configure consumer 'Units' even though all of it's libraries have been loaded.\r\n"
                    "  @assign art-team  @summary consumer_configure_failed"),
        1u);
    // Even a pass that could not configure its consumer closes with its timing line.
    EXPECT_EQ(m_Log.Count(" Time spent loading : "), 1u);
}

TEST_F(ArtDefManagerTest, FilesOfOneArtDefinitionMergeInTheProvidersOrder)
{
    m_Provider.Consumer("Units", {"Units.artdef"}, {});
    // Files merge in the order listed. Scout is in both, so the second file's 2 replaces 1; Rider
    // is only in the first and keeps its 5.
    m_Provider.ArtDefFiles("Units.artdef",
                           {WriteArt("Base/Units.artdef", {{"Scout", "Speed", 1.0f}, {"Rider", "Speed", 5.0f}}),
                            WriteArt("Mod/Units.artdef", {{"Scout", "Speed", 2.0f}})});
    ArtTest::RecordingConsumer units;
    float scout = 0.0f, rider = 0.0f;
    units.read = [&](AssetObjects::ArtDefSet& set) {
        scout = ReadSpeed(set, "Scouts", "Scout");
        rider = ReadSpeed(set, "Scouts", "Rider");
    };
    m_Manager->RegisterConsumer("Units", &units, 1);
    Pass();
    EXPECT_FLOAT_EQ(scout, 2.0f) << "the mod's file merges after the base game's";
    EXPECT_FLOAT_EQ(rider, 5.0f);
}

TEST_F(ArtDefManagerTest, LeavingAndEnteringAGameReloadsExactlyTheInGameConsumers)
{
    DeclareConsumer("Units");
    DeclareConsumer("UI");
    // The flag makes this a consumer that loads only during a game; the other one loads at any
    // time.
    ArtTest::RecordingConsumer inGame(true);
    ArtTest::RecordingConsumer always;
    m_Manager->RegisterConsumer("Units", &inGame, 1);
    m_Manager->RegisterConsumer("UI", &always, 1);
    Pass();
    EXPECT_EQ(inGame.Configures(), 0u) << "not before a game";
    EXPECT_EQ(always.Configures(), 1u);
    m_Manager->SetInGame(true);
    Pass();
    EXPECT_EQ(inGame.Configures(), 1u);
    // No pass runs between leaving and entering again. The next pass must still reload the in-game
    // consumer once, and leave the other one at its single configure.
    m_Manager->SetInGame(false);
    m_Manager->SetInGame(true);
    Pass();
    EXPECT_EQ(inGame.Configures(), 2u);
    EXPECT_EQ(always.Configures(), 1u);
}

// Stands for the main thread canceling while the pipeline runs.
class CancelingConsumer final : public IArtDefConsumer
{
public:
    void Configure(AssetObjects::ArtDefSet&) override { ArtDefManager::Get()->CancelPendingLoads(); }
};

// Camera needs no library, so it is configured before "Lamps" is loaded, and its Configure cancels
// everything still queued. Units must then stay unconfigured without being reported as a failure.
TEST_F(ArtDefManagerTest, CancelingMidPassStopsTheQueueWithoutAReport)
{
    AssetLibraryRegistry::Get().RegisterLibrary("Lamps", &m_Library);
    m_Provider.Library("Lamps", {"lamps"});
    DeclareConsumer("Units", {"Lamps"});
    DeclareConsumer("Camera");
    ArtTest::RecordingConsumer units;
    CancelingConsumer camera;
    m_Manager->RegisterConsumer("Units", &units, 1);
    m_Manager->RegisterConsumer("Camera", &camera, 1);
    // Pass is not used because the test ends the load with CancelLoads instead of waiting. Without
    // job workers the cancel from inside Configure has already happened when IssueAllLoads
    // returns.
    m_Manager->IssueAllLoads(0);
    m_Manager->CancelLoads();
    EXPECT_EQ(units.Configures(), 0u);
    EXPECT_EQ(m_Log.Count(" Load canceled early."), 1u);
    EXPECT_EQ(m_Log.Count(" Failed to configure"), 0u);
    EXPECT_EQ(m_Log.Count(" Loading library Lamps"), 0u);
    // The next pass picks the rest up.
    m_Log.Clear();
    // Camera counts as loaded and is not configured again; if it were, it would cancel this pass
    // too.
    Pass();
    EXPECT_EQ(units.Configures(), 1u);
    EXPECT_EQ(m_Log.Count(" Load canceled early."), 0u);
}

TEST_F(ArtDefManagerTest, ReloadingAConsumerWithoutDependencyDataStillEndsItsPass)
{
    // The provider has no data for "Orphan": neither art definitions nor libraries. Loading it by
    // name has nothing to do but must still close its pass.
    ArtTest::RecordingConsumer orphan;
    m_Manager->RegisterConsumer("Orphan", &orphan, 1);
    m_Manager->IssueLoadByConsumer("Orphan");
    // A count left above 0 would make later passes wait for a load that never comes, or report a
    // mismatch; the second half of the test runs such a pass.
    EXPECT_EQ(m_Manager->GetExpectedLoads(), 0u);
    EXPECT_EQ(m_Log.Count(" Time spent loading : "), 1u);
    EXPECT_EQ(m_Log.Count(" Failed to configure"), 0u);

    DeclareConsumer("Units");
    ArtTest::RecordingConsumer units;
    m_Manager->RegisterConsumer("Units", &units, 1);
    m_Log.Clear();
    Pass();
    EXPECT_EQ(units.Configures(), 1u);
    EXPECT_EQ(m_Log.Count(" Time spent loading : "), 1u);
    EXPECT_EQ(m_Log.Count(" The expected consumer load count"), 0u);
}

TEST_F(ArtDefManagerTest, LoadHooksRunBeforeTheirConsumersLoad)
{
    // Counts its calls. It is registered under "ui" for the consumer "UI", so it runs only if the
    // name matches regardless of letter case.
    struct Hook final : IArtDefLoadHook
    {
        void OnBeforeLoad(uint32_t) override { ++calls; }
        int calls = 0;
    } hook;
    DeclareConsumer("UI");
    ArtTest::RecordingConsumer ui;
    m_Manager->RegisterConsumer("UI", &ui, 0);
    m_Manager->RegisterHook("ui", &hook);
    Pass();
    EXPECT_EQ(hook.calls, 1);
    EXPECT_EQ(ui.Configures(), 1u);
}

TEST_F(ArtDefManagerTest, BrokenArtDefinitionsAreLoggedAndTheConsumerIsNotConfigured)
{
    // Each case lists this sound file before the broken one. The consumer still must not be
    // configured, so one bad file spoils the whole definition.
    const std::string good = ArtTest::ArtDefText("Units", "Scouts", {{"Scout", "Speed", 3.0f}});
    const struct
    {
        const char* name;
        std::string text;
        const char* reason;
    } cases[] = {
        {"Missing.artdef", "", "cannot be read"},
        {"Broken.artdef", "<AssetObjects::ArtDefSet><m_TemplateName", "is not well-formed XML"},
        {"Other.artdef", "<AssetObjects::GameDependencyData/>", "has the wrong root element"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ArtTest::RecordingConsumer units;
        const std::string goodPath = m_Folder.Write("Good.artdef", good);
        // An empty text means that the file is not written at all, and only its path is given to
        // the provider. This is the "cannot be read" case.
        const std::string path = c.text.empty() ? m_Folder.Path() + "/" + c.name : m_Folder.Write(c.name, c.text);
        m_Provider.Consumer(c.name, {c.name}, {});
        m_Provider.ArtDefFiles(c.name, {Platform::Utf8ToUtf16(goodPath), Platform::Utf8ToUtf16(path)});
        m_Manager->RegisterConsumer(c.name, &units, 1);
        m_Log.Clear();
        Pass();
        EXPECT_EQ(units.Configures(), 0u);
        EXPECT_TRUE(m_Manager->IsConsumerLoaded(&units)) << "not retried until marked dirty";
        EXPECT_EQ(m_Log.Count(" Art file '" + path + "' " + c.reason), 1u);
        // The failure ends the consumer's load but not the pass, which still closes once.
        EXPECT_EQ(m_Log.Count(" Time spent loading : "), 1u);
        ArtDefManager::Shutdown();
        m_Manager = ArtDefManager::Setup(&m_Provider);
    }
}

// A value that binds to nothing, and one reference of each loop of references (bound all the
// same), gets one line naming the art definitions, the value, its element and what it names,
// up to eight a consumer; the consumer is configured all the same.
TEST_F(ArtDefManagerTest, ValuesThatNameNothingAreNamedUpToABound)
{
    // Builds a value that refers to an entry of the package "lamps", which no case loads.
    const auto entry = [](const std::string& name) {
        return "<Element class=\"AssetObjects::BLPEntryValue\"><m_EntryName text=\"" + name +
               "\"/><m_BLPPackage text=\"lamps\"/><m_LibraryName text=\"Lamps\"/><m_ParamName text=\"Mesh\"/></Element>";
    };
    // Builds a reference named "Leader" to an element of the root collection "Scouts".
    const auto reference = [](const std::string& element) {
        return "<Element class=\"AssetObjects::ArtDefReferenceValue\"><m_ElementName text=\"" + element +
               "\"/><m_RootCollectionName text=\"Scouts\"/><m_ParamName text=\"Leader\"/></Element>";
    };
    // Eleven elements each refer to "Nobody". Eight lines are written in full, and the closing
    // line counts the other 11 - 8 = 3.
    std::string many;
    for (int i = 0; i < 11; ++i)
        many += ArtTest::ElementXml("Unit" + std::to_string(i), reference("Nobody"));
    // In the ring, Outrider leads to Scout, Scout to Guard, Guard to Archer and Archer back to
    // Scout. Only the link that closes the loop, Archer's, is named; Outrider's is not, since it
    // leads into the loop without being part of it. A chain that ends gives no line, nor do a
    // reference to an existing element and an entry without a name.
    const struct
    {
        const char* name;
        std::string elements;
        // Checked apart from the lines below, so that a second value named by mistake fails the
        // case.
        uint32_t valueLines; // lines of one value each
        std::vector<std::string> lines;
    } cases[] = {
        {"an element that exists and an empty entry",
         ArtTest::ElementXml("Scout", reference("Plain")) +
             ArtTest::ElementXml("Plain", "<Element class=\"AssetObjects::BLPEntryValue\"><m_ParamName "
                                          "text=\"Mesh\"/></Element>"),
         0,
         {}},
        {"a missing element",
         ArtTest::ElementXml("Scout", reference("Ghost")),
         1,
         {" Art definitions 'Units.artdef': value 'Leader' of element 'Scout' names element 'Ghost' of "
          "collection 'Scouts', which no art definition holds; it stays empty.\r\n"}},
        {"a package entry no package holds",
         ArtTest::ElementXml("Scout", entry("Ghost")),
         1,
         {" Art definitions 'Units.artdef': value 'Mesh' of element 'Scout' names package entry 'Ghost' of "
          "package 'lamps', which no loaded package holds; it stays empty.\r\n"}},
        {"eleven missing elements", many, 8, {" Art definitions 'Units.artdef': 3 more values name nothing.\r\n"}},
        {"an element that names itself",
         ArtTest::ElementXml("Scout", reference("Scout")),
         1,
         {" Art definitions 'Units.artdef': value 'Leader' of element 'Scout' names its own element, a loop "
          "of references; it is kept as written.\r\n"}},
        {"three elements in a ring, and one that leads into it",
         ArtTest::ElementXml("Outrider", reference("Scout")) + ArtTest::ElementXml("Scout", reference("Guard")) +
             ArtTest::ElementXml("Guard", reference("Archer")) + ArtTest::ElementXml("Archer", reference("Scout")),
         1,
         {" Art definitions 'Units.artdef': value 'Leader' of element 'Archer' names element 'Scout' of "
          "collection 'Scouts', whose references lead back to it, a loop of references; it is kept as "
          "written.\r\n"}},
        {"a chain without a loop",
         ArtTest::ElementXml("Scout", reference("Guard")) + ArtTest::ElementXml("Guard", reference("Archer")) +
             ArtTest::ElementXml("Archer", ""),
         0,
         {}},
    };
    AssetLibraryRegistry::Get().RegisterLibrary("Lamps", &m_Library);
    // Registered but without packages: the consumer's dependency is met, yet no entry can be
    // found.
    m_Provider.Library("Lamps", {});
    m_Provider.Consumer("Units", {"Units.artdef"}, {"Lamps"});
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string document = ArtTest::ArtDefDocument("Units", ArtTest::CollectionXml("Scouts", c.elements));
        m_Provider.ArtDefFiles("Units.artdef", {Platform::Utf8ToUtf16(m_Folder.Write("Units.artdef", document))});
        ArtTest::RecordingConsumer units;
        m_Manager->RegisterConsumer("Units", &units, 1);
        m_Log.Clear();
        Pass();
        // None of these findings stops the consumer; they are only reported.
        EXPECT_EQ(units.Configures(), 1u);
        for (const std::string& line : c.lines)
            EXPECT_EQ(m_Log.Count(line), 1u) << line;
        EXPECT_EQ(m_Log.Count(" Art definitions 'Units.artdef': value "), c.valueLines);
        ArtDefManager::Shutdown();
        m_Manager = ArtDefManager::Setup(&m_Provider);
    }
}

// Merging the files of one art definition in order: the first file's elements may be changed
// by a later file without a word; an element two later files define, a child collection the
// element it merges into lacks and a value of another type each get one line of the file,
// up to eight, and the merge goes on as before.
TEST_F(ArtDefManagerTest, MergeProblemsAreNamedWithTheirFile)
{
    const auto speed = [](float value) { return ArtTest::FloatXml("Speed", value); };
    // An integer under the name that the base file uses for a float, so that merging it meets a
    // change of type.
    const std::string intSpeed = "<Element class=\"AssetObjects::IntValue\"><m_nValue>7</m_nValue><m_ParamName "
                                 "text=\"Speed\"/></Element>";
    // Archer with a child collection "Arrows", which the base file's Archer does not have.
    const std::string withArrows = "<Element><m_ChildCollections>" + ArtTest::CollectionXml("Arrows", "") +
                                   "</m_ChildCollections><m_Name text=\"Archer\"/><m_Fields><m_Values>" + speed(2) +
                                   "</m_Values></m_Fields></Element>";
    // Ten elements absent from the base file but present in both later files, enough to go past
    // the bound of eight lines.
    std::string manyNew;
    for (int i = 0; i < 10; ++i)
        manyNew += ArtTest::ElementXml("Extra" + std::to_string(i), speed(1));
    const auto write = [&](const std::string& name, const std::string& elements) {
        return Platform::Utf8ToUtf16(
            m_Folder.Write(name, ArtTest::ArtDefDocument("Units", ArtTest::CollectionXml("Scouts", elements))));
    };
    // The base file defines Scout, Archer and Guard. Later files may change these elements without
    // a line.
    const std::u16string base =
        write("Base.artdef", ArtTest::ElementXml("Scout", speed(3)) + ArtTest::ElementXml("Archer", speed(1)) +
                                 ArtTest::ElementXml("Guard", speed(1)));
    // Scout's new speed is silent, as it changes only base art, and Raider and the extras are new.
    // This leaves two problems: Archer's child collection and Guard's integer.
    const std::u16string first = write("First.artdef", ArtTest::ElementXml("Scout", speed(5)) + withArrows +
                                                           ArtTest::ElementXml("Guard", intSpeed) +
                                                           ArtTest::ElementXml("Raider", speed(4)) + manyNew);
    // All twelve elements here (Scout, Raider and ten extras) were also defined by the file
    // before, so each is a problem of this file.
    const std::u16string second = write("Second.artdef", ArtTest::ElementXml("Scout", speed(8)) +
                                                             ArtTest::ElementXml("Raider", speed(6)) + manyNew);
    m_Provider.Consumer("Units", {"Units.artdef"}, {});
    // No number of base files is passed, and the first file alone is treated as the base.
    m_Provider.ArtDefFiles("Units.artdef", {base, first, second});
    ArtTest::RecordingConsumer units;
    float raider = 0.0f;
    int32_t guard = 0;
    units.read = [&](AssetObjects::ArtDefSet& set) {
        raider = ReadSpeed(set, "Scouts", "Raider");
        const AssetObjects::ArtDefElement* item = set.FindElement("Scouts", "Guard");
        // As in ReadSpeed, -2 means that the element is not there and -1 that it has no integer of
        // this name.
        guard = item != nullptr ? item->m_Fields.GetInt("Speed", -1) : -2;
    };
    m_Manager->RegisterConsumer("Units", &units, 1);
    Pass();
    ASSERT_EQ(units.Configures(), 1u);
    EXPECT_FLOAT_EQ(raider, 6.0f) << "the later file wins, as before";
    // The type change is reported, but the later file's integer still takes the place of the
    // float.
    EXPECT_EQ(guard, 7);
    const std::string firstPath = m_Folder.Path() + "/First.artdef";
    const std::string secondPath = m_Folder.Path() + "/Second.artdef";
    const std::vector<std::string> firstLines = {
        " Art file '" + firstPath +
            "': element 'Archer' brings child collection 'Arrows', which the element it "
            "merges into lacks; it is dropped.\r\n",
        " Art file '" + firstPath +
            "': value 'Speed' of element 'Guard' is of type integer where the art it "
            "merges into has type float.\r\n"};
    std::vector<std::string> lines;
    // Keeps only lines about files, in the order logged, so that positions can be checked below.
    for (const std::string& line : m_Log.Lines())
        if (line.rfind(" Art file '", 0) == 0)
            lines.push_back(line);
    // Adds up as 2 lines for the second file, then 8 full lines and 1 closing count for the third.
    ASSERT_EQ(lines.size(), 11u) << "nothing of the first file, two of the second, nine of the third";
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 2), firstLines);
    const std::string redefined = " Art file '" + secondPath +
                                  "': element '%s' of collection 'Scouts' is defined by '" + firstPath +
                                  "' too; this file's values are used.\r\n";
    // The first eight of the third file's twelve elements in the order in which they are written
    // there; Extra6 to Extra9 fall into the closing count.
    const std::string names[] = {"Scout", "Raider", "Extra0", "Extra1", "Extra2", "Extra3", "Extra4", "Extra5"};
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(lines[2 + i], std::regex_replace(redefined, std::regex("%s"), names[i]));
    // Twelve problems less the eight written out leave 4.
    EXPECT_EQ(lines[10], " Art file '" + secondPath + "': 4 more problems.\r\n");
}

// Which earlier definitions of an element a later file may change without a word: those of
// base content only. Two mods defining one element get one line of the later one, naming both,
// and its values are used.
TEST_F(ArtDefManagerTest, AnElementTwoModsDefineIsNamedWithBothFiles)
{
    const auto write = [&](const std::string& name, float speed) {
        // Besides Scout each file defines an element named after the file itself. These never
        // collide, so Scout is the only element that can be reported.
        return Platform::Utf8ToUtf16(m_Folder.Write(
            name, ArtTest::ArtDefText("Units", "Scouts", {{"Scout", "Speed", speed}, {name, "Speed", 1.0f}})));
    };
    const std::u16string base = write("Base.artdef", 1.0f);
    const std::u16string more = write("MoreBase.artdef", 2.0f);
    const std::u16string modA = write("ModA.artdef", 3.0f);
    const std::u16string modB = write("ModB.artdef", 4.0f);
    const auto utf8 = [](const std::u16string& path) { return Platform::Utf16ToUtf8(path); };
    const std::string named = "': element 'Scout' of collection 'Scouts' is defined by '";
    const struct
    {
        const char* name;
        std::vector<std::u16string> files;
        // How many files at the front of the list are base content; the files after them are mods.
        uint32_t baseFiles;
        float speed;
        std::vector<std::string> lines;
    } cases[] = {
        {"two mods without base art",
         {modA, modB},
         0,
         4.0f,
         {" Art file '" + utf8(modB) + named + utf8(modA) + "' too; this file's values are used.\r\n"}},
        {"a mod over base art", {base, modA}, 1, 3.0f, {}},
        {"a mod over two base files", {base, more, modA}, 2, 3.0f, {}},
        {"two mods over base art",
         {base, modA, modB},
         1,
         4.0f,
         {" Art file '" + utf8(modB) + named + utf8(modA) + "' too; this file's values are used.\r\n"}},
    };
    m_Provider.Consumer("Units", {"Units.artdef"}, {});
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Provider.ArtDefFiles("Units.artdef", c.files, c.baseFiles);
        // The speed shows which file won: 4 when ModB is last, 3 when ModA is.
        EXPECT_FLOAT_EQ(PassReadingTheScout(), c.speed);
        std::vector<std::string> lines;
        for (const std::string& line : m_Log.Lines())
            if (line.rfind(" Art file '", 0) == 0)
                lines.push_back(line);
        EXPECT_EQ(lines, c.lines);
        ArtDefManager::Shutdown();
        m_Manager = ArtDefManager::Setup(&m_Provider);
    }
}

// A number beyond its type's range is read as before (saturated or infinite) and named with
// its file, field, value and element, up to eight lines a file; the consumer is configured.
TEST_F(ArtDefManagerTest, ValuesBeyondTheirRangeAreNamedWithTheirFile)
{
    // The number is passed as text, so that it reaches the file exactly as written even where no
    // float could hold it.
    const auto floatValue = [](const std::string& text) {
        return "<Element class=\"AssetObjects::FloatValue\"><m_fValue>" + text +
               "</m_fValue><m_ParamName text=\"Speed\"/></Element>";
    };
    const auto intValue = [](const std::string& text) {
        return "<Element class=\"AssetObjects::IntValue\"><m_nValue>" + text +
               "</m_nValue><m_ParamName text=\"Count\"/></Element>";
    };
    std::string many;
    // One value out of range in each of ten elements: eight lines and a closing count of 2, nine
    // in all.
    for (int i = 0; i < 10; ++i)
        many += ArtTest::ElementXml("Unit" + std::to_string(i), floatValue("1e99"));
    // The largest float is about 3.4e38, so 1e39 becomes infinite while 3e38 fits. A 32-bit
    // integer goes from -2147483648 to 2147483647, so the lowest one still fits and 99999999999
    // does not.
    const struct
    {
        const char* name;
        std::string elements;
        std::vector<std::string> lines; // after "Art file '<path>': "
        uint32_t fileLines;
    } cases[] = {
        {"a huge float",
         ArtTest::ElementXml("Scout", floatValue("1e39")),
         {"field 'm_fValue' holding '1e39' of value 'Speed' of element 'Scout' becomes infinite beyond the float "
          "range.\r\n"},
         1},
        {"a huge count",
         ArtTest::ElementXml("Scout", intValue("99999999999")),
         {"field 'm_nValue' holding '99999999999' of value 'Count' of element 'Scout' saturates beyond the 32-bit "
          "integer range.\r\n"},
         1},
        {"values that fit", ArtTest::ElementXml("Scout", floatValue("3e38") + intValue("-2147483648")), {}, 0},
        {"ten huge values", many, {"2 more problems.\r\n"}, 9},
    };
    m_Provider.Consumer("Units", {"Units.artdef"}, {});
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string document = ArtTest::ArtDefDocument("Units", ArtTest::CollectionXml("Scouts", c.elements));
        const std::string path = m_Folder.Write("Units.artdef", document);
        m_Provider.ArtDefFiles("Units.artdef", {Platform::Utf8ToUtf16(path)});
        ArtTest::RecordingConsumer units;
        m_Manager->RegisterConsumer("Units", &units, 1);
        m_Log.Clear();
        Pass();
        // Reading goes on past the number with the saturated or infinite value, so the consumer is
        // configured in each case.
        EXPECT_EQ(units.Configures(), 1u);
        ExpectFileLines(path, c.lines, c.fileLines);
        ArtDefManager::Shutdown();
        m_Manager = ArtDefManager::Setup(&m_Provider);
    }
}

// What the reader does not know is read past as before and named with its file, field and
// element, up to eight lines a file: a member tag of an element, a value or the set that is
// none of its fields, a value of a class that is no kind of value or of no class at all. The
// consumer is configured from the rest.
TEST_F(ArtDefManagerTest, MembersAndValueClassesTheReaderDoesNotKnowAreNamedWithTheirFile)
{
    const std::string speed = ArtTest::FloatXml("Speed", 3.0f);
    // Builds the element "Scout" around the given members. The name comes before them, so a
    // problem found later can be reported with it.
    const auto element = [](const std::string& inner) {
        return "<Element><m_ChildCollections/><m_Name text=\"Scout\"/>" + inner + "</Element>";
    };
    const std::string fields = "<m_Fields><m_Values>" + ArtTest::FloatXml("Speed", 3.0f) + "</m_Values></m_Fields>";
    // The class attribute is passed whole, so it can also be left out entirely with an empty
    // string.
    const auto valueOfClass = [](const std::string& attribute) {
        return "<Element " + attribute + "><m_fValue>2</m_fValue><m_ParamName text=\"Range\"/></Element>";
    };
    // Ten unknown members in one element give eight lines and "2 more problems", nine in all.
    std::string manyMembers;
    for (int i = 0; i < 10; ++i)
        manyMembers += "<m_Extra" + std::to_string(i) + "/>";
    // A member with children gives one line for itself and none for what is inside it, and its
    // line has no "holding" part because the member carries no text of its own.
    const struct
    {
        const char* name;
        std::string collection;         // the one root collection "Scouts"
        std::string beforeRoots;        // members of the set itself
        std::vector<std::string> lines; // after "Art file '<path>': "
        uint32_t fileLines;
        // Two failures give different speeds. If the value is read but its number member is
        // misspelt, the value exists and holds 0. If the value as a whole is skipped, the consumer
        // gets its own default, -1.
        float speed = 3.0f; // the scout's, as its consumer reads it (-1: no such value)
    } cases[] = {
        {"a misspelt member of an element",
         element("<m_Nmae text=\"Other\"/>" + fields),
         "",
         {"field 'm_Nmae' holding 'Other' of element 'Scout' is not a member the reader knows; it is "
          "ignored.\r\n"},
         1},
        {"a member of a newer format with children",
         element(fields + "<m_Tags><Element text=\"x\"/></m_Tags>"),
         "",
         {"field 'm_Tags' of element 'Scout' is not a member the reader knows; it is ignored.\r\n"},
         1},
        {"a misspelt member of a value",
         element("<m_Fields><m_Values><Element "
                 "class=\"AssetObjects::FloatValue\"><m_fValeu>4</m_fValeu><m_ParamName "
                 "text=\"Speed\"/></Element></m_Values></m_Fields>"),
         "",
         {"field 'm_fValeu' holding '4' of value 'Speed' of element 'Scout' is not a member the reader "
          "knows; it is ignored.\r\n"},
         1,
         0.0f},
        {"a member of the value set",
         element("<m_Fields><m_Valeus/><m_Values>" + speed + "</m_Values></m_Fields>"),
         "",
         {"field 'm_Valeus' of element 'Scout' is not a member the reader knows; it is ignored.\r\n"},
         1},
        {"a member of the set",
         element(fields),
         "<m_TemplateNaem text=\"Units\"/>",
         {"field 'm_TemplateNaem' holding 'Units' is not a member the reader knows; it is ignored.\r\n"},
         1},
        {"a value class that does not exist",
         element("<m_Fields><m_Values>" + speed + valueOfClass("class=\"AssetObjects::FloatVaule\"") +
                 "</m_Values></m_Fields>"),
         "",
         {"value 'Range' of class 'AssetObjects::FloatVaule' of element 'Scout' is of a class that is not a "
          "kind of value; it is skipped.\r\n"},
         1},
        {"a class that is no kind of value",
         element("<m_Fields><m_Values>" + valueOfClass("class=\"AssetObjects::ArtDefSet\"") + "</m_Values></m_Fields>"),
         "",
         {"value 'Range' of class 'AssetObjects::ArtDefSet' of element 'Scout' is of a class that is not a "
          "kind of value; it is skipped.\r\n"},
         1,
         -1.0f},
        {"a value without a class",
         element("<m_Fields><m_Values>" + valueOfClass("") + "</m_Values></m_Fields>"),
         "",
         {"field 'Element' of value 'Range' of element 'Scout' names no value class; it is skipped.\r\n"},
         1,
         -1.0f},
        {"ten unknown members", element(fields + manyMembers), "", {"2 more problems.\r\n"}, 9},
        {"only known members", element(fields), "", {}, 0},
    };
    m_Provider.Consumer("Units", {"Units.artdef"}, {});
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The document is put together by hand because beforeRoots has to stand directly in the
        // set, outside the root collections.
        const std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AssetObjects::ArtDefSet>" +
                                     c.beforeRoots + "<m_TemplateName text=\"Units\"/><m_RootCollections>" +
                                     ArtTest::CollectionXml("Scouts", c.collection) +
                                     "</m_RootCollections></AssetObjects::ArtDefSet>\n";
        const std::string path = m_Folder.Write("Units.artdef", document);
        m_Provider.ArtDefFiles("Units.artdef", {Platform::Utf8ToUtf16(path)});
        EXPECT_FLOAT_EQ(PassReadingTheScout(), c.speed);
        // Checks both the named lines and their total, so that a known member reported by mistake
        // fails the case.
        ExpectFileLines(path, c.lines, c.fileLines);
        ArtDefManager::Shutdown();
        m_Manager = ArtDefManager::Setup(&m_Provider);
    }
}

// Art that loads but that its consumers cannot use: a root collection none of the consumers
// of its art definition declared (checked only while each of them declared its own) and no
// reference names, a value a consumer reads as another type than the file gives it (the read
// keeps its default), and a count beyond the range its consumer takes (read as the bound).
// Each gets one line, named with the file or the art definitions, up to eight, then a count.
TEST_F(ArtDefManagerTest, ArtItsConsumersCannotUseIsNamed)
{
    const auto speed = [](float value) { return ArtTest::FloatXml("Speed", value); };
    const auto scouts = [&](const std::string& name) {
        return ArtTest::CollectionXml(name, ArtTest::ElementXml("Scout", speed(3)));
    };
    // An element whose own speed is 1 and whose child collection holds "Arrow" with speed 2, to
    // check that a read below the root collections is reported as well.
    const std::string withArrows = "<Element><m_ChildCollections>" +
                                   ArtTest::CollectionXml("Arrows", ArtTest::ElementXml("Arrow", speed(2))) +
                                   "</m_ChildCollections><m_Name text=\"Archer\"/><m_Fields><m_Values>" + speed(1) +
                                   "</m_Values></m_Fields></Element>";
    // A reference into "Weapons". A root collection that a read element refers to counts as used
    // even if no consumer declares it.
    const auto weaponOf = [](const std::string& element) {
        return "<Element class=\"AssetObjects::ArtDefReferenceValue\"><m_ElementName text=\"" + element +
               "\"/><m_RootCollectionName text=\"Weapons\"/><m_ParamName text=\"Weapon\"/></Element>";
    };
    const auto count = [](int64_t value) {
        return "<Element class=\"AssetObjects::IntValue\"><m_nValue>" + std::to_string(value) +
               "</m_nValue><m_ParamName text=\"Count\"/></Element>";
    };
    using Read = std::function<void(AssetObjects::ArtDefSet&)>;
    // The file holds a float, so the integer read gives the caller's default of -1 and not the
    // value converted.
    const auto scoutSpeedAsInt = [](AssetObjects::ArtDefSet& set) {
        EXPECT_EQ(set.FindElement("Scouts", "Scout")->m_Fields.GetInt("Speed", -1), -1) << "the default, as before";
    };
    struct Reader
    {
        const char* name;
        // The root collections the consumer declares when it registers. An empty list means that
        // it declares nothing, which turns the check off for the whole art definition, even if
        // another consumer declares its own.
        std::vector<const char*> roots;
        Read read;
    };
    const std::string unknownRoot =
        "root collection 'Scuots' of art definition 'Units' is not among those its consumers read "
        "('Scouts'); nothing reads it.\r\n";
    const std::string speedAsInt = "value 'Speed' of element 'Scout' is of type float where its consumer reads "
                                   "type integer; the consumer keeps its default.\r\n";
    // The ten-fold cases build their art and their expected lines together. Only the first eight
    // names get a line of their own; the closing lines added after the loop count the other two.
    std::string tenRoots;
    std::vector<std::string> tenRootLines;
    std::string tenElements;
    std::vector<std::string> tenReadLines;
    for (int i = 0; i < 10; ++i)
    {
        const std::string name = "Extra" + std::to_string(i);
        tenRoots += scouts(name);
        if (i < 8)
            tenRootLines.push_back(
                "FILE root collection '" + name +
                "' of art definition 'Units' is not among those its consumers read ('Scouts'); nothing "
                "reads it.\r\n");
        // The same ten names serve as elements here, each with a float that the consumer later
        // reads as a boolean.
        tenElements += ArtTest::ElementXml(name, speed(float(i)));
        if (i < 8)
            tenReadLines.push_back("SET value 'Speed' of element '" + name +
                                   "' is of type float where its consumer reads type boolean; the consumer keeps "
                                   "its default.\r\n");
    }
    tenRootLines.push_back("FILE 2 more problems.\r\n");
    tenReadLines.push_back("SET 2 more values read as another type.\r\n");
    const struct
    {
        const char* name;
        std::string collections;
        std::vector<Reader> readers;
        std::vector<std::string> lines; // FILE: " Art file '<path>': ", SET: " Art definitions 'Units.artdef': "
    } cases[] = {
        {"a root collection its consumer does not read",
         scouts("Scouts") + scouts("Scuots"),
         {{"Units", {"Scouts"}, {}}},
         {"FILE " + unknownRoot}},
        {"the same unknown name twice",
         scouts("Scuots") + scouts("Scuots"),
         {{"Units", {"Scouts"}, {}}},
         {"FILE " + unknownRoot}},
        {"a consumer that declares nothing", scouts("Scuots"), {{"Units", {}, {}}}, {}},
        {"a collection the read elements refer to",
         ArtTest::CollectionXml("Scouts", ArtTest::ElementXml("Scout", weaponOf("Bow"))) +
             ArtTest::CollectionXml("Weapons", ArtTest::ElementXml("Bow", speed(1))),
         {{"Units", {"Scouts"}, {}}},
         {}},
        {"another consumer of the art reads it",
         scouts("Scouts") + scouts("Scuots"),
         {{"Units", {"Scouts"}, {}}, {"Cultures", {"Scuots"}, {}}},
         {}},
        {"another consumer of the art declares nothing",
         scouts("Scouts") + scouts("Scuots"),
         {{"Units", {"Scouts"}, {}}, {"Cultures", {}, {}}},
         {}},
        {"ten root collections nothing reads", scouts("Scouts") + tenRoots, {{"Units", {"Scouts"}, {}}}, tenRootLines},
        {"a float read as an integer", scouts("Scouts"), {{"Units", {}, scoutSpeedAsInt}}, {"SET " + speedAsInt}},
        {"the same value read twice",
         scouts("Scouts"),
         {{"Units",
           {},
           [&](AssetObjects::ArtDefSet& set) {
               // The read is repeated on purpose: the same value read wrongly twice is reported
               // once.
               scoutSpeedAsInt(set);
               scoutSpeedAsInt(set);
           }}},
         {"SET " + speedAsInt}},
        {"a value of a child collection's element",
         ArtTest::CollectionXml("Scouts", withArrows),
         {{"Units",
           {},
           [](AssetObjects::ArtDefSet& set) {
               // The read goes through the child collection, and the line names the inner element
               // "Arrow" rather than Archer, which holds it.
               const AssetObjects::ArtDefCollection* arrows =
                   set.FindElement("Scouts", "Archer")->FindChildCollection("Arrows");
               EXPECT_EQ(arrows->FindElement("Arrow")->m_Fields.GetString("Speed", nullptr), nullptr);
           }}},
         {"SET value 'Speed' of element 'Arrow' is of type float where its consumer reads type text; the "
          "consumer keeps its default.\r\n"}},
        {"ten values read as another type",
         ArtTest::CollectionXml("Scouts", tenElements),
         {{"Units",
           {},
           [](AssetObjects::ArtDefSet& set) {
               set.FindCollection("Units", "Scouts")->ForEachElement([](const AssetObjects::ArtDefElement& element) {
                   // The results are not needed. The ten reads are made only for the reports they
                   // cause.
                   element.m_Fields.GetBool("Speed", false);
               });
           }}},
         tenReadLines},
        {"counts beyond the range their consumer takes",
         ArtTest::CollectionXml("Scouts", ArtTest::ElementXml("Scout", count(2147483647)) +
                                              ArtTest::ElementXml("Guard", count(-5)) +
                                              ArtTest::ElementXml("Archer", count(16))),
         {{"Units",
           {},
           [](AssetObjects::ArtDefSet& set) {
               const auto read = [&](const char* element) {
                   // Asks for a count from 0 to 16 with a default of 1. A value outside is moved
                   // to the nearer bound and does not become the default.
                   return set.FindElement("Scouts", element)->m_Fields.GetIntInRange("Count", 1, 0, 16);
               };
               // 2147483647 is read as 16 both times but reported once, and -5 is read as 0.
               // Archer's 16 is the bound itself and gives no line. A value that is not there
               // gives the default as passed, 99, which is not limited to the range.
               EXPECT_EQ(read("Scout"), 16);
               EXPECT_EQ(read("Scout"), 16);
               EXPECT_EQ(read("Guard"), 0);
               EXPECT_EQ(read("Archer"), 16);
               EXPECT_EQ(set.FindElement("Scouts", "Scout")->m_Fields.GetIntInRange("Missing", 99, 0, 16), 99);
           }}},
         {"SET value 'Count' of element 'Scout' holds 2147483647, outside the 0 to 16 its consumer takes; it "
          "is read as 16.\r\n",
          "SET value 'Count' of element 'Guard' holds -5, outside the 0 to 16 its consumer takes; it is read "
          "as 0.\r\n"}},
        {"values of the right type",
         scouts("Scouts"),
         {{"Units",
           {"Scouts"},
           [](AssetObjects::ArtDefSet& set) {
               EXPECT_EQ(set.FindElement("Scouts", "Scout")->m_Fields.GetFloat("Speed", -1.0f), 3.0f);
           }}},
         {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = m_Folder.Write("Units.artdef", ArtTest::ArtDefDocument("Units", c.collections));
        m_Provider.ArtDefFiles("Units.artdef", {Platform::Utf8ToUtf16(path)});
        std::vector<std::unique_ptr<ArtTest::RecordingConsumer>> consumers;
        for (const Reader& reader : c.readers)
        {
            // All readers of a case share the one art definition, so the check has to weigh what
            // all of them declare.
            m_Provider.Consumer(reader.name, {"Units.artdef"}, {});
            // The consumers are held by pointer because the manager keeps their addresses;
            // elements stored directly in the vector would move when it grows.
            auto& consumer = *consumers.emplace_back(std::make_unique<ArtTest::RecordingConsumer>());
            consumer.read = reader.read;
            m_Manager->RegisterConsumer(reader.name, &consumer, 1, reader.roots);
        }
        m_Log.Clear();
        Pass();
        for (const auto& consumer : consumers)
            EXPECT_EQ(consumer->Configures(), 1u);
        std::vector<std::string> lines;
        for (std::string line : m_Log.Lines())
        {
            // Replaces the long prefix with a short mark, so that the table need not know the path
            // of the temporary folder. Lines that fit neither prefix are left out.
            for (const auto& [prefix, mark] :
                 {std::pair<std::string, std::string>{" Art file '" + path + "': ", "FILE "},
                  {" Art definitions 'Units.artdef': ", "SET "}})
                if (line.rfind(prefix, 0) == 0)
                    lines.push_back(mark + line.substr(prefix.size()));
        }
        // The whole list is compared, so order, repeats and unexpected lines all count.
        EXPECT_EQ(lines, c.lines);
        ArtDefManager::Shutdown();
        m_Manager = ArtDefManager::Setup(&m_Provider);
        // The provider outlives the manager. Without this, "Cultures" would still be listed as a
        // reader of the art in later cases and could hide an unread collection.
        m_Provider.consumers.clear();
    }
}

// Cuts the file at every length from 0 to one character less than the whole and loads it again
// each time. Whatever the parser meets, the pass has to end with its timing line.
TEST_F(ArtDefManagerTest, EveryPrefixOfAnArtDefinitionEndsItsPass)
{
    const std::string text = ArtTest::ArtDefText("Units", "Scouts", {{"Scout", "Speed", 3.0f}});
    DeclareConsumer("Units");
    ArtTest::RecordingConsumer units;
    m_Manager->RegisterConsumer("Units", &units, 1);
    // A complete load comes first, so that the consumer's count stands at 1 and anything above it
    // comes from a cut file.
    Pass();
    ASSERT_EQ(units.Configures(), 1u);
    const std::string path = m_Folder.Path() + "/Units.artdef";
    uint32_t configured = 0;
    for (size_t length = 0; length < text.size(); ++length)
    {
        m_Folder.Write("Units.artdef", text.substr(0, length));
        m_Log.Clear();
        m_Manager->IssueLoadByConsumer("Units");
        // The count of configures runs on over all lengths. If only the last prefix configures, it
        // stands at 2 there and adds 1. A shorter prefix that configured would add at least 1 at
        // its own length and again at each later one, so the sum would pass the limit of 1.
        configured += units.Configures() - 1;
        ASSERT_EQ(m_Log.Count(" Time spent loading : "), 1u) << length;
    }
    // Only a prefix that is still a whole document (the closing newline cut) configures.
    EXPECT_LE(configured, 1u);
}

TEST_F(ArtDefManagerTest, GroupZeroConfiguresOnTheCallingThreadWhileWorkersTakeTheRest)
{
    // Real workers run from here on, so the results of the group 1 consumers may be read only
    // after WaitForLoads.
    Platform::JobManager::Init(4);
    DeclareConsumer("UI");
    std::vector<std::unique_ptr<ArtTest::RecordingConsumer>> units;
    for (int i = 0; i < 8; ++i)
    {
        const std::string name = "Units" + std::to_string(i);
        DeclareConsumer(name);
        units.push_back(std::make_unique<ArtTest::RecordingConsumer>());
        m_Manager->RegisterConsumer(name.c_str(), units.back().get(), 1);
    }
    ArtTest::RecordingConsumer ui;
    // Group 0 is registered last and still has to be finished first.
    m_Manager->RegisterConsumer("UI", &ui, 0);
    m_Manager->IssueAllLoads(0);
    EXPECT_EQ(ui.Configures(), 1u) << "group 0 is done when the call returns";
    // Not only done in time but done here: the consumer must have been configured on the thread
    // that issued the load.
    EXPECT_EQ(ui.LastThread(), std::this_thread::get_id());
    m_Manager->WaitForLoads();
    for (const auto& consumer : units)
        EXPECT_EQ(consumer->Configures(), 1u);
    EXPECT_EQ(m_Log.Count(" Time spent loading : "), 1u);
    // Passes again over art marked dirty: each consumer once a pass, each pass closed once.
    for (uint32_t pass = 2; pass <= 4; ++pass)
    {
        // Each of the eight consumers has a file of its own, so eight marks are needed. UI is left
        // unmarked.
        for (int i = 0; i < 8; ++i)
            m_Manager->MarkConsumersDirtyForArtDef(
                m_Provider.HashName(("Units" + std::to_string(i) + ".artdef").c_str()));
        m_Manager->IssueAllLoads(0);
        m_Manager->WaitForLoads();
        for (const auto& consumer : units)
            EXPECT_EQ(consumer->Configures(), pass);
        // The log is never cleared in this test, so the number of timing lines equals the number
        // of passes so far, the first one included.
        EXPECT_EQ(m_Log.Count(" Time spent loading : "), pass);
    }
    // The manager is shut down first, while the workers still run and the local consumers it
    // points to still exist. The new one has no registrations and is there for TearDown to shut
    // down.
    ArtDefManager::Shutdown();
    m_Manager = ArtDefManager::Setup(&m_Provider);
    Platform::JobManager::Shutdown();
}
} // namespace
