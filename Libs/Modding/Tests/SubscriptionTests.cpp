/*
 * Runs the subscription service against a workshop that is just a folder tree in the test's
 * temporary folder. A test first writes items and subscriptions there, then starts the framework
 * with the service attached, and may later change the store's state through Store::Test. Store
 * notices are queued and reach the service when SteamAPI_RunCallbacks is called, so the tests
 * clear the recorded log just before that call to see only what it caused. Results are checked
 * through the service, the framework, the log and the database file.
 */
#include "ModdingTestSupport.h"

#include "Database/Database.h"
#include "Modding/FilePath.h"
#include "Modding/Framework.h"
#include "Modding/ModAssociationService.h"
#include "Modding/ModDiscoveryService.h"
#include "Modding/ModLoaderService.h"
#include "Modding/SubscriptionService.h"
#include "Store/Ugc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace
{
using namespace ModdingTests;

constexpr uint64_t kShortId = 123;
constexpr uint64_t kLongId = 1234567;
// Does not fit in 32 bits, so an id narrowed on its way through the service, the log or the
// subscription list would be noticed. No test creates an item for it.
constexpr uint64_t kAbsentId = 76561198000000042ull;

// The mod id doubles as the name. One test also uses the length of this text as the expected
// installed size.
std::string ItemModInfo(const std::string& id)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Mod id=\"" + id + "\"><Properties><Name>" + id +
           "</Name></Properties></Mod>\n";
}

// A framework with discovery and loading, the store started and a workshop root in the test's
// folder; the subscription service is attached by each test (it reads the workshop at start).
class SubscriptionTest : public FrameworkFixture
{
protected:
    // The base goes first because the workshop root lies inside its folder. Reset drops store
    // state left by an earlier test, and the root is set before the store starts.
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        Store::Test::Reset();
        m_root = m_folder + "/Workshop";
        std::filesystem::create_directories(m_root);
        Store::Test::SetWorkshopRoot(m_root.c_str());
        ASSERT_TRUE(SteamAPI_Init());
        m_framework->SetModAssociationService(new Modding::ModAssociation());
        m_framework->SetModDiscoveryService(new Modding::ModDiscovery());
        m_framework->SetModLoaderService(new Modding::ModLoader());
    }
    void TearDown() override
    {
        // Deletes the framework, and checks for open connections, while the store is still
        // running; only then is the store shut down and reset.
        FrameworkFixture::TearDown();
        SteamAPI_Shutdown();
        Store::Test::Reset();
    }

    // Item("installed", 123, "short-item") writes installed/123/short-item.modinfo under the root.
    // The kind "installed" stands for content already on disk, "available" for content the store
    // can still deliver.
    void Item(const char* kind, uint64_t id, const std::string& modId)
    {
        WriteFile(m_root + "/" + kind + "/" + std::to_string(id) + "/" + modId + ".modinfo", ItemModInfo(modId));
    }
    // Items meant to be seen at start must be written before this call. The check is an EXPECT
    // because googletest's ASSERT macros cannot be used in a function that returns a value.
    Modding::Subscriptions& StartWithService()
    {
        auto* service = new Modding::Subscriptions();
        m_framework->SetSubscriptionService(service);
        EXPECT_TRUE(Start());
        return *service;
    }
    std::string Query(const std::string& sql) { return ShellQuery(m_modsPath, sql); }
    // Gives 0 for an unknown mod, which the tests use as "not discovered".
    uint32_t ModRow(const char* modId)
    {
        uint32_t row = 0;
        m_framework->GetFirstModRowIdByModId(modId, row);
        return row;
    }
    int Count(const std::string& text) const
    {
        // Matches the whole text at any level, whereas Has also compares the level.
        return int(std::count_if(m_lines->begin(), m_lines->end(), [&](const LogLine& l) { return l.text == text; }));
    }

    std::string m_root;
};

TEST_F(SubscriptionTest, StartRegistersInstalledItemsWithTheirIds)
{
    // One id per line. The third has no item folder, so it must be reported as subscribed but not
    // installed.
    WriteFile(m_root + "/subscribed", "123\n1234567\n76561198000000042\n");
    Item("installed", kShortId, "short-item");
    Item("installed", kLongId, "long-item");
    Modding::Subscriptions& service = StartWithService();
    EXPECT_TRUE(Has(0, "Subscription Service - Detected 3 subscriptions"));
    EXPECT_TRUE(Has(0, "Subscription Service - Subscription 123 - Installed? 1, Downloading? 0, DownloadPending? 0"));
    EXPECT_TRUE(
        Has(0, "Subscription Service - Subscription 1234567 - Installed? 1, Downloading? 0, DownloadPending? 0"));
    EXPECT_TRUE(Has(0, "Subscription Service - Subscription 76561198000000042 - Installed? 0, Downloading? 0, "
                       "DownloadPending? 0"));
    EXPECT_TRUE(Has(0, "Subscription Service initialized."));

    // The application's own folder, then one discovery run as the application does.
    const std::string own = m_folder + "/Assets/Mods/";
    // A mod outside the workshop, for the case where no subscription id may be found.
    WriteFile(own + "Own/Own.modinfo", ItemModInfo("own-mod"));
    ASSERT_TRUE(m_framework->GetModDiscoveryService()->AddSearchPath(Modding::FilePath(own), 0));
    ASSERT_TRUE(m_framework->GetModDiscoveryService()->DiscoverMods());

    struct
    {
        const char* modId;
        bool workshop;
        uint64_t id;
    } cases[] = {{"short-item", true, kShortId}, {"long-item", true, kLongId}, {"own-mod", false, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.modId);
        const uint32_t row = ModRow(c.modId);
        ASSERT_NE(row, 0u);
        // Starts at a value no case expects, so the 0 for "own-mod" shows that the output is
        // written even when the method returns false.
        uint64_t id = 99;
        EXPECT_EQ(service.GetSubscriptionIdForMod(row, id), c.workshop);
        EXPECT_EQ(id, c.id);
    }
    // Registering the same folder again is refused.
    EXPECT_FALSE(m_framework->GetModDiscoveryService()->AddSearchPath(
        Modding::FilePath(std::filesystem::absolute(m_root + "/installed/123").lexically_normal().string()), 5));
    std::vector<uint64_t> ids;
    service.ListSubscriptions(ids);
    EXPECT_EQ(ids, (std::vector<uint64_t>{kShortId, kLongId, kAbsentId}));
    EXPECT_TRUE(service.IsSubscribed(kAbsentId));
    EXPECT_FALSE(service.IsInstalled(kAbsentId));
    uint64_t size = 0;
    EXPECT_TRUE(service.GetInstalledSize(kShortId, size));
    // The item's folder holds nothing but its .modinfo file, so the installed size is the length
    // of that one text.
    EXPECT_EQ(size, ItemModInfo("short-item").size());
}

TEST_F(SubscriptionTest, ItemInstalledWhileRunningIsDiscoveredOnce)
{
    // Available but neither installed nor subscribed, hence the 0 subscriptions at start.
    Item("available", kLongId, "late-item");
    StartWithService();
    EXPECT_TRUE(Has(0, "Subscription Service - Detected 0 subscriptions"));
    // The install only leaves a notice waiting, so the log can be cleared before RunCallbacks
    // delivers it.
    ASSERT_TRUE(Store::Test::InstallWorkshopItem(kLongId));
    m_lines->clear();
    SteamAPI_RunCallbacks();
    EXPECT_EQ(Count("SteamCallback - ItemInstalled_t - FileId: 1234567"), 1);
    EXPECT_EQ(Count("Discovering new mods..."), 1);
    // The shell opens the file on its own connection, so it sees only what the framework has
    // committed. The single line "1" shows both that the new mod is enabled and that it was stored
    // once.
    EXPECT_EQ(Query("SELECT m.Enabled FROM Mods m JOIN ScannedFiles s USING(ScannedFileRowId) "
                    "WHERE s.Path LIKE '%late-item.modinfo';"),
              "1\n");

    // A second notice, and the subscription notice for it: nothing registered, no discovery.
    ItemInstalled_t again{Store::kDefaultAppId, kLongId};
    Store::Test::QueueCallback(ItemInstalled_t::k_iCallback, &again, sizeof(again));
    Store::Test::SubscribeWorkshopItemFromOutside(kLongId);
    // Both notices are still waiting here, so the counts below cover just the second delivery.
    // Each notice is logged, but the item's folder is already known and no discovery follows.
    m_lines->clear();
    SteamAPI_RunCallbacks();
    EXPECT_EQ(Count("SteamCallback - ItemInstalled_t - FileId: 1234567"), 1);
    EXPECT_EQ(Count("SteamCallback - RemoteStoragePublishedFileSubscribed_t - FileId: 1234567"), 1);
    EXPECT_EQ(Count("Discovering new mods..."), 0);
}

TEST_F(SubscriptionTest, DownloadsInFlightAndTheirResults)
{
    Item("available", kShortId, "fetched");
    Item("available", kLongId, "failing");
    // The service starts before the installed copy is written, so the copy plays no part in what
    // is found at start.
    Modding::Subscriptions& service = StartWithService();
    // Installed already (an older copy) yet downloading again: in flight until the result.
    Item("installed", kShortId, "fetched");
    service.Subscribe(kShortId, true);
    EXPECT_TRUE(service.IsRequested(kShortId));
    // A copy is on disk, yet the item does not count as installed while its download is under way.
    // It does once RunCallbacks has delivered the result, and by then the mod has been discovered
    // as well.
    EXPECT_FALSE(service.IsInstalled(kShortId));
    EXPECT_TRUE(service.IsDownloading(kShortId));
    m_lines->clear();
    SteamAPI_RunCallbacks();
    EXPECT_TRUE(Has(0, "SteamCallback - DownloadItemResult_t - Result: 1, FileId: 123"));
    EXPECT_TRUE(service.IsInstalled(kShortId));
    EXPECT_FALSE(service.IsDownloading(kShortId));
    EXPECT_NE(ModRow("fetched"), 0u);

    // Makes the next download fail. The result code is part of the logged line: 1 for the
    // successful download above, 2 for this one.
    Store::Test::SetWorkshopDownloadResult(k_EResultFail);
    service.Subscribe(kLongId, true);
    SteamAPI_RunCallbacks();
    EXPECT_TRUE(Has(0, "SteamCallback - DownloadItemResult_t - Result: 2, FileId: 1234567"));
    EXPECT_FALSE(service.IsInstalled(kLongId));
    EXPECT_EQ(ModRow("failing"), 0u);
    // Still requested: asking again starts nothing.
    Store::Test::SetWorkshopDownloadResult(k_EResultOK);
    // The store would now succeed, but the failed id is still among the requests, so no download
    // starts and the mod stays undiscovered.
    service.Subscribe(kLongId, true);
    EXPECT_FALSE(service.IsDownloading(kLongId));
    SteamAPI_RunCallbacks();
    EXPECT_EQ(ModRow("failing"), 0u);
    std::vector<uint64_t> requested;
    service.GetRequestedDownloads(requested);
    // Requests are kept in the order they were made, and neither the finished nor the failed one
    // has been dropped.
    EXPECT_EQ(requested, (std::vector<uint64_t>{kShortId, kLongId}));

    // Without the download flag only the subscription is made.
    service.Subscribe(kAbsentId, false);
    EXPECT_TRUE(service.IsSubscribed(kAbsentId));
    EXPECT_FALSE(service.IsRequested(kAbsentId));
    // A non-zero value means that the request was made; without a workshop the same call gives 0,
    // as the last test checks.
    EXPECT_NE(service.Unsubscribe(kAbsentId), 0u);
    EXPECT_FALSE(service.IsSubscribed(kAbsentId));

    EXPECT_TRUE(service.Shutdown());
    // The list still holds two ids from the earlier call, so finding it empty shows that Shutdown
    // forgot the requests and that the output is replaced.
    service.GetRequestedDownloads(requested);
    EXPECT_TRUE(requested.empty());
}

TEST_F(SubscriptionTest, WithoutTheWorkshopEverythingAnswersFalse)
{
    WriteFile(m_root + "/subscribed", "123\n");
    Item("installed", kShortId, "short-item");
    Item("available", kLongId, "late-item");
    // The root is taken away after the files are written and the store has started. The content
    // exists, so the false answers below come from the missing workshop, not from missing items.
    Store::Test::SetWorkshopRoot("");
    Modding::Subscriptions& service = StartWithService();
    EXPECT_TRUE(Has(0, "Subscription Service - Detected 0 subscriptions"));
    std::vector<uint64_t> ids{1, 2};
    service.ListSubscriptions(ids);
    EXPECT_TRUE(ids.empty());
    // Asks for a download as well, yet IsRequested must stay false: without a workshop the request
    // is not recorded.
    service.Subscribe(kLongId, true);
    // Both start at 1, so the zero sum at the end shows that the failing calls cleared their
    // outputs.
    uint64_t a = 1, b = 1;
    EXPECT_FALSE(service.StartDownload(kLongId));
    EXPECT_FALSE(service.IsRequested(kLongId));
    EXPECT_FALSE(service.IsInstalled(kShortId));
    EXPECT_FALSE(service.IsSubscribed(kShortId));
    EXPECT_FALSE(service.IsDownloading(kLongId));
    EXPECT_FALSE(service.NeedsUpdate(kShortId));
    EXPECT_FALSE(service.IsDownloadPending(kLongId));
    EXPECT_EQ(service.Unsubscribe(kShortId), 0u);
    EXPECT_FALSE(service.GetInstalledSize(kShortId, a));
    EXPECT_FALSE(service.GetDownloadProgress(kLongId, a, b));
    EXPECT_EQ(a + b, 0u);
}
} // namespace
