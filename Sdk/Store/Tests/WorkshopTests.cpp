#include "Store/Ugc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

struct WorkshopEvents
{
    void OnResult(DownloadItemResult_t* data) { results.push_back({data->m_nPublishedFileId, data->m_eResult}); }
    void OnInstalled(ItemInstalled_t* data) { installed.push_back(data->m_nPublishedFileId); }
    void OnSubscribed(RemoteStoragePublishedFileSubscribed_t* data) { subscribed.push_back(data->m_nPublishedFileId); }

    std::vector<std::pair<PublishedFileId_t, EResult>> results;
    std::vector<PublishedFileId_t> installed, subscribed;
};

void WriteWorkshopFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class WorkshopTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Store::Test::Reset();
        unsetenv("AUREVANT_STORE_WORKSHOP");
        m_root = fs::temp_directory_path() / ("workshop-" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root);
        Store::Test::SetWorkshopRoot(m_root.c_str());
        ASSERT_TRUE(SteamAPI_Init());
    }
    void TearDown() override
    {
        SteamAPI_Shutdown();
        Store::Test::Reset();
        fs::remove_all(m_root);
    }

    fs::path m_root;
};

TEST_F(WorkshopTest, InterfaceNeedsInitAndARoot)
{
    EXPECT_NE(SteamUGC(), nullptr);
    SteamAPI_Shutdown();
    EXPECT_EQ(SteamUGC(), nullptr);
    ASSERT_TRUE(SteamAPI_Init());
    Store::Test::SetWorkshopRoot("");
    EXPECT_EQ(SteamUGC(), nullptr);
    // The environment names the root when no test chose one.
    Store::Test::Reset();
    ASSERT_TRUE(SteamAPI_Init());
    EXPECT_EQ(SteamUGC(), nullptr);
    setenv("AUREVANT_STORE_WORKSHOP", m_root.c_str(), 1);
    EXPECT_NE(SteamUGC(), nullptr);
    unsetenv("AUREVANT_STORE_WORKSHOP");
}

TEST_F(WorkshopTest, SubscriptionsAndStateBits)
{
    WorkshopEvents events;
    CCallback<WorkshopEvents, RemoteStoragePublishedFileSubscribed_t> subscribed(&events,
                                                                                 &WorkshopEvents::OnSubscribed);
    // Lines that are not whole ids are skipped; duplicates count once.
    WriteWorkshopFile(m_root / "subscribed", "123\nnot-an-id\n1234567\n123\n18446744073709551616\n76561198000000042\n");
    WriteWorkshopFile(m_root / "installed/123/Mod.modinfo", "abc");
    WriteWorkshopFile(m_root / "installed/1234567/Mod.modinfo", "defgh");
    ISteamUGC* ugc = SteamUGC();
    ASSERT_NE(ugc, nullptr);
    ASSERT_EQ(ugc->GetNumSubscribedItems(), 3u);
    PublishedFileId_t ids[2] = {};
    ASSERT_EQ(ugc->GetSubscribedItems(ids, 2), 2u);
    EXPECT_EQ(ids[0], 123u);
    EXPECT_EQ(ids[1], 1234567u);
    EXPECT_EQ(ugc->GetItemState(123), uint32_t(k_EItemStateSubscribed | k_EItemStateInstalled));
    EXPECT_EQ(ugc->GetItemState(76561198000000042ull), uint32_t(k_EItemStateSubscribed));
    Store::Test::SetWorkshopNeedsUpdate(123, true);
    EXPECT_EQ(ugc->GetItemState(123) & k_EItemStateNeedsUpdate, uint32_t(k_EItemStateNeedsUpdate));

    EXPECT_NE(ugc->UnsubscribeItem(1234567), k_uAPICallInvalid);
    EXPECT_EQ(ugc->GetNumSubscribedItems(), 2u);
    EXPECT_EQ(ugc->GetItemState(1234567), uint32_t(k_EItemStateInstalled));
    EXPECT_NE(ugc->SubscribeItem(555), k_uAPICallInvalid);
    Store::Test::SubscribeWorkshopItemFromOutside(777);
    EXPECT_TRUE(events.subscribed.empty()); // only the pump delivers
    SteamAPI_RunCallbacks();
    EXPECT_EQ(events.subscribed, (std::vector<PublishedFileId_t>{555, 777}));
    std::ifstream in(m_root / "subscribed");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "123\n76561198000000042\n555\n777\n");
}

TEST_F(WorkshopTest, InstallInfo)
{
    WriteWorkshopFile(m_root / "installed/42/a.txt", "12345");
    WriteWorkshopFile(m_root / "installed/42/sub/b.txt", "678");
    ISteamUGC* ugc = SteamUGC();
    uint64_t size = 0;
    uint32_t stamp = 0;
    char folder[260];
    ASSERT_TRUE(ugc->GetItemInstallInfo(42, &size, folder, sizeof(folder), &stamp));
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(fs::path(folder), fs::absolute(m_root / "installed/42").lexically_normal());
    EXPECT_GT(stamp, 0u);
    // Never cut: a buffer one short of the terminator fails and leaves the buffer alone.
    const std::string expected = folder;
    char tight[260] = "untouched";
    EXPECT_FALSE(ugc->GetItemInstallInfo(42, &size, tight, uint32_t(expected.size()), &stamp));
    EXPECT_STREQ(tight, "untouched");
    EXPECT_TRUE(ugc->GetItemInstallInfo(42, &size, tight, uint32_t(expected.size() + 1), &stamp));
    EXPECT_FALSE(ugc->GetItemInstallInfo(43, &size, folder, sizeof(folder), &stamp));
}

TEST_F(WorkshopTest, DownloadAdvancesAtEachPump)
{
    WorkshopEvents events;
    CCallback<WorkshopEvents, DownloadItemResult_t> results(&events, &WorkshopEvents::OnResult);
    CCallback<WorkshopEvents, ItemInstalled_t> installed(&events, &WorkshopEvents::OnInstalled);
    WriteWorkshopFile(m_root / "available/9/Mod.modinfo", std::string(300, 'x'));
    WriteWorkshopFile(m_root / "available/9/Data/Rows.sql", std::string(100, 'y'));
    ISteamUGC* ugc = SteamUGC();
    EXPECT_FALSE(ugc->DownloadItem(10, false)); // not available
    Store::Test::SetWorkshopDownloadShare(0.25);
    ASSERT_TRUE(ugc->DownloadItem(9, false));
    EXPECT_TRUE(ugc->DownloadItem(9, true)); // already under way
    EXPECT_EQ(ugc->GetItemState(9), uint32_t(k_EItemStateDownloadPending));
    std::vector<uint64_t> seen;
    for (int pump = 0; pump < 4; ++pump)
    {
        EXPECT_TRUE(events.results.empty());
        SteamAPI_RunCallbacks();
        uint64_t done = 0, total = 0;
        ASSERT_TRUE(ugc->GetItemDownloadInfo(9, &done, &total));
        EXPECT_EQ(total, 400u);
        seen.push_back(done);
    }
    EXPECT_EQ(seen, (std::vector<uint64_t>{100, 200, 300, 400}));
    ASSERT_EQ(events.results.size(), 1u);
    EXPECT_EQ(events.results[0], std::make_pair(PublishedFileId_t(9), k_EResultOK));
    EXPECT_EQ(events.installed, (std::vector<PublishedFileId_t>{9}));
    EXPECT_EQ(ugc->GetItemState(9), uint32_t(k_EItemStateInstalled));
    std::ifstream rows(m_root / "installed/9/Data/Rows.sql");
    std::string text((std::istreambuf_iterator<char>(rows)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, std::string(100, 'y'));
    EXPECT_FALSE(fs::exists(m_root / "installed/.download-9"));

    // A failed download installs nothing and announces no installation.
    events = {};
    Store::Test::SetWorkshopDownloadShare(1.0);
    Store::Test::SetWorkshopDownloadResult(k_EResultFail);
    WriteWorkshopFile(m_root / "available/11/Mod.modinfo", "z");
    ASSERT_TRUE(ugc->DownloadItem(11, false));
    SteamAPI_RunCallbacks();
    ASSERT_EQ(events.results.size(), 1u);
    EXPECT_EQ(events.results[0].second, k_EResultFail);
    EXPECT_TRUE(events.installed.empty());
    EXPECT_FALSE(fs::exists(m_root / "installed/11"));

    // Installed from outside: at once, announced at the next pump.
    EXPECT_FALSE(Store::Test::InstallWorkshopItem(12));
    ASSERT_TRUE(Store::Test::InstallWorkshopItem(11));
    EXPECT_TRUE(fs::exists(m_root / "installed/11/Mod.modinfo"));
    EXPECT_TRUE(events.installed.empty());
    SteamAPI_RunCallbacks();
    EXPECT_EQ(events.installed, (std::vector<PublishedFileId_t>{11}));
}
} // namespace
