/*
 * Stores four mod rows in a started framework and checks what its queries, file service and
 * properties service read back. The fixture repeats this before each test, so a test may update or
 * delete rows without affecting the next one. Most tests ask through the framework's own methods
 * and compare the answers with the stored rows. The last one counts rows in the mods file itself,
 * before and after a delete, to see what the database removes along with a scanned file.
 */
#include "ModFixtures.h"
#include "ModdingTestSupport.h"

#include "Database/Database.h"
#include "Database/StoredProcedureSet.h"
#include "Modding/FileService.h"
#include "Modding/Framework.h"
#include "Modding/PropertiesService.h"

#include <gtest/gtest.h>

namespace
{
using namespace ModdingTests;

// Four rows: "Alpha" in versions 1 (enabled) and 2, "Beta" (enabled, no name), "Gamma" (a name
// with a French text only).
class FrameworkQueryTest : public FrameworkFixture
{
protected:
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        // A fatal failure here keeps the test body from running; the inserts below go through the
        // connection that this start opens.
        ASSERT_TRUE(Start());
        Database::IDatabaseConnection1* db = m_framework->GetDatabase();

        // Version 1 is enabled and version 2, stored next, is not. A choice by enabled state
        // therefore gives row 1 and a choice by highest version gives row 2, which lets the tests
        // tell the two rules apart.
        FixtureMod alpha{m_folder + "/Alpha1/Alpha.modinfo", "Alpha", 1, true};
        alpha.properties = {{"Name", "LOC_ALPHA_NAME"}};
        // The listing is not alphabetical, so a query that sorted by path instead of keeping the
        // listing order would be noticed.
        alpha.files = {"Data/B.xml", "Data/A.xml", "Art/x.dep"};
        // C1 gives A.xml the lower priority number (1 against 5), so it must come first although
        // it is listed second. C2 gives both files 0, so there the listing order has to decide.
        alpha.components = {{"C1", "UpdateDatabase", {{"Name", "LOC_C1"}}, {{"Data/B.xml", 5}, {"Data/A.xml", 1}}},
                            {"C2", "UpdateDatabase", {}, {{"Data/B.xml", 0}, {"Data/A.xml", 0}}}};
        alpha.settings = {{"S1", "MapScript", {{"Name", "Plain Setting"}}, {{"Art/x.dep", 0}}}};
        m_alpha = StoreFixtureMod(db, alpha);
        m_alpha2 = StoreFixtureMod(db, {m_folder + "/Alpha2/Alpha.modinfo", "Alpha", 2}).modRowId;
        FixtureMod beta{m_folder + "/Beta/Beta.modinfo", "Beta", 1, true};
        beta.files = {"Beta.sql"};
        beta.components = {{"B1", "UpdateDatabase", {}, {{"Beta.sql", 0}}}};
        beta.settings = {{"BS", "MapScript", {}, {{"Beta.sql", 0}}}};
        beta.localizedTexts = {{"LOC_BETA", "en_US", "Beta text"}};
        m_beta = StoreFixtureMod(db, beta);
        FixtureMod gamma{m_folder + "/Gamma/Gamma.modinfo", "Gamma"};
        gamma.properties = {{"Name", "LOC_GAMMA"}};
        m_gamma = StoreFixtureMod(db, gamma).modRowId;
        // The SQL below and many expectations use the ids 1 to 4 literally, so a different
        // numbering has to stop the test here. New rows must be stored after these four.
        ASSERT_EQ(m_alpha.modRowId, 1u);
        ASSERT_EQ(m_alpha2, 2u);
        ASSERT_EQ(m_beta.modRowId, 3u);
        ASSERT_EQ(m_gamma, 4u);
        // A property that exists with a NULL value is not the same as a missing one: reading it
        // succeeds with an empty string, while reading Beta's absent Name fails.
        ASSERT_TRUE(db->Execute("INSERT INTO ModProperties(ModRowId, Name, Value) VALUES(3, 'Empty', NULL)"));
        ASSERT_TRUE(db->Execute("INSERT INTO ModRelationships VALUES(1, 'Depends', 'Beta', NULL)"));
        // This row belongs to Beta and names Alpha by mod id only, so it has to survive when
        // Alpha's row 1 is deleted.
        ASSERT_TRUE(db->Execute("INSERT INTO ModRelationships VALUES(3, 'References', 'Alpha', 'A')"));
    }

    // Kept whole because the tests also need the component and setting row ids; for the other two
    // mods the mod row id is enough.
    StoredMod m_alpha, m_beta;
    uint32_t m_alpha2 = 0, m_gamma = 0;
};

// These queries return whether something was found and write the answer to the out parameter. Row
// id 99 stands for a row that was never stored.
TEST_F(FrameworkQueryTest, SingleValueQueries)
{
    Modding::Framework& f = *m_framework;
    EXPECT_TRUE(f.ModIdExists("Alpha"));
    // Mod ids are compared with regard to case.
    EXPECT_FALSE(f.ModIdExists("alpha"));
    // A null id is answered as not found.
    EXPECT_FALSE(f.ModIdExists(nullptr));
    EXPECT_TRUE(f.ModExists(m_gamma));
    EXPECT_FALSE(f.ModExists(99));
    EXPECT_TRUE(f.IsModIdEnabled("Beta"));
    EXPECT_FALSE(f.IsModIdEnabled("Gamma"));
    EXPECT_TRUE(f.IsModEnabled(1));
    EXPECT_FALSE(f.IsModEnabled(2));

    uint32_t row = 0;
    // The enabled row wins over the higher version ...
    ASSERT_TRUE(f.GetFirstModRowIdByModId("Alpha", row));
    EXPECT_EQ(row, 1u);
    // ... and without an enabled row the higher version wins.
    ASSERT_TRUE(m_framework->GetDatabase()->Execute("UPDATE Mods SET Enabled = 0 WHERE ModRowId = 1"));
    // Row 1 stays disabled for the rest of this test, so checks that need it enabled have to stand
    // above this point.
    ASSERT_TRUE(f.GetFirstModRowIdByModId("Alpha", row));
    EXPECT_EQ(row, 2u);
    EXPECT_FALSE(f.GetFirstModRowIdByModId("Nope", row));

    std::string text;
    ASSERT_TRUE(f.GetModIdByModRowId(3, text));
    EXPECT_EQ(text, "Beta");
    EXPECT_FALSE(f.GetModIdByModRowId(99, text));
    int32_t version = 0;
    ASSERT_TRUE(f.GetVersionByModRowId(2, version));
    EXPECT_EQ(version, 2);
    EXPECT_FALSE(f.GetVersionByModRowId(99, version));

    ASSERT_TRUE(f.GetSettingIdBySettingRowId(m_alpha.settings[0], text));
    EXPECT_EQ(text, "S1");
    ASSERT_TRUE(f.GetModRowIdBySettingRowId(m_beta.settings[0], row));
    EXPECT_EQ(row, 3u);
    ASSERT_TRUE(f.GetComponentIdByComponentRowId(m_beta.components[0], text));
    EXPECT_EQ(text, "B1");
    ASSERT_TRUE(f.GetModRowIdByComponentRowId(m_alpha.components[1], row));
    EXPECT_EQ(row, 1u);
    EXPECT_FALSE(f.GetModRowIdByComponentRowId(99, row));
    // A NULL id counts as not found.
    ASSERT_TRUE(
        m_framework->GetDatabase()->Execute("UPDATE Components SET ComponentId = NULL WHERE ComponentRowId = 1"));
    EXPECT_FALSE(f.GetComponentIdByComponentRowId(1, text));

    Modding::PropertiesService* properties = f.GetPropertiesService();
    ASSERT_TRUE(properties->GetModProperty(1, "Name", text));
    EXPECT_EQ(text, "LOC_ALPHA_NAME");
    // The preset value shows that the next call writes its result: a NULL property has to replace
    // it with an empty string, not leave it alone.
    text = "unchanged";
    ASSERT_TRUE(properties->GetModProperty(3, "Empty", text));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(properties->GetModProperty(3, "Name", text));
    ASSERT_TRUE(properties->GetComponentProperty(m_alpha.components[0], "Name", text));
    EXPECT_EQ(text, "LOC_C1");
    ASSERT_TRUE(properties->GetSettingProperty(m_alpha.settings[0], "Name", text));
    EXPECT_EQ(text, "Plain Setting");
}

// The list queries append and never clear. The 77 placed in each list beforehand is no stored row
// and must still stand first afterwards.
TEST_F(FrameworkQueryTest, ListsAppend)
{
    Modding::Framework& f = *m_framework;
    Modding::RowIdList list{77};
    // With true every version is listed; with false, further down, each mod id contributes one
    // row, so Alpha's row 2 drops out.
    f.ListMods(list, true);
    EXPECT_EQ(list, (Modding::RowIdList{77, 1, 2, 3, 4}));
    list = {77};
    f.ListMods(list, false); // one row per mod id: Alpha's enabled row
    EXPECT_EQ(list, (Modding::RowIdList{77, 1, 3, 4}));
    list = {77};
    f.ListEnabledMods(list);
    EXPECT_EQ(list, (Modding::RowIdList{77, 1, 3}));
    list = {77};
    // The result follows the order of the mods passed in, not the order of their ids: Beta's
    // component, then both of Alpha's. Gamma has no components and adds nothing.
    f.ListComponents({3, 1, 4}, list);
    EXPECT_EQ(list, (Modding::RowIdList{77, m_beta.components[0], m_alpha.components[0], m_alpha.components[1]}));
    list = {77};
    f.ListSettingsByModRowId(1, list);
    EXPECT_EQ(list, (Modding::RowIdList{77, m_alpha.settings[0]}));

    // An attached selection service answers every mod-id resolution.
    f.SetModSelectionService(new FakeSelection(2));
    list.clear();
    // There are three distinct mod ids and the service answers 2 for each, so 2 appears three
    // times. Its answer replaces the enabled-row rule and repeated rows are not merged.
    f.ListMods(list, false);
    EXPECT_EQ(list, (Modding::RowIdList{2, 2, 2}));
    f.SetModSelectionService(new FakeSelection(0));
    list.clear();
    // An answer of 0 means that no row was chosen, and that mod id is left out of the list.
    f.ListMods(list, false);
    EXPECT_TRUE(list.empty());
}

// A mod's own list keeps the order in which its files were stored. Component and setting lists
// sort by ascending priority and use the listing order only between equal priorities.
TEST_F(FrameworkQueryTest, FileListsFollowPriorityThenListing)
{
    Modding::FileService* files = m_framework->GetFileService();
    auto texts = [](const Modding::FilePathList& paths) {
        std::vector<std::string> out;
        for (const Modding::FilePath& path : paths)
            out.push_back(path.GetUtf8());
        return out;
    };
    Modding::FilePathList paths{Modding::FilePath("kept")};
    ASSERT_TRUE(files->ListPathsByModRowId(1, paths));
    EXPECT_EQ(texts(paths), (std::vector<std::string>{"kept", "Data/B.xml", "Data/A.xml", "Art/x.dep"}));
    paths.clear();
    ASSERT_TRUE(files->ListPathsByComponentRowId(m_alpha.components[0], paths));
    EXPECT_EQ(texts(paths), (std::vector<std::string>{"Data/A.xml", "Data/B.xml"}));
    paths.clear();
    ASSERT_TRUE(files->ListPathsByComponentRowId(m_alpha.components[1], paths));
    EXPECT_EQ(texts(paths), (std::vector<std::string>{"Data/B.xml", "Data/A.xml"}));
    paths.clear();
    ASSERT_TRUE(files->ListPathsBySettingRowId(m_beta.settings[0], paths));
    EXPECT_EQ(texts(paths), (std::vector<std::string>{"Beta.sql"}));
    Modding::FilePath info;
    ASSERT_TRUE(files->GetModInfoPath(3, info));
    EXPECT_EQ(info, Modding::FilePath(m_folder + "/Beta/Beta.modinfo"));
    // An unknown mod row makes the call fail and also leaves a line at level 2, which the next
    // check looks for.
    EXPECT_FALSE(files->GetModInfoPath(99, info));
    EXPECT_TRUE(Has(2, "Could not determine root path of mod."));
}

// Runs the name cases against one started framework and swaps its services between them. A name is
// built from the Name property, its localized text and the id, with fallbacks when one of these is
// absent.
TEST_F(FrameworkQueryTest, DisplayNames)
{
    enum Kind
    {
        kMod,
        kComponent,
        kSetting
    };
    // Only kLocalization attaches a localization service, so kNoProperties runs without either of
    // the two.
    enum Services
    {
        kNoLocalization,
        kLocalization,
        kNoProperties
    };
    struct NameCase
    {
        Kind kind;
        uint32_t row;
        Services services;
        const char* expected;
    };
    const uint32_t c1 = m_alpha.components[0], s1 = m_alpha.settings[0];
    // Without localization the raw Name value is shown before the id, with a space for mods,
    // "LOC_ALPHA_NAME (Alpha)", but none for components and settings, "LOC_C1(C1)". A localized
    // component name does have the space. Without a Name only the id is left, and a row that does
    // not exist gives a fixed "Unknown" text.
    const NameCase cases[] = {
        {kMod, 99, kNoLocalization, "Unknown Mod"},
        {kComponent, 99, kNoLocalization, "Unknown Component"},
        {kSetting, 99, kNoLocalization, "Unknown Setting"},
        {kMod, 3, kNoLocalization, "Beta"},
        {kMod, 1, kNoLocalization, "LOC_ALPHA_NAME (Alpha)"},
        {kComponent, c1, kNoLocalization, "LOC_C1(C1)"},
        {kSetting, s1, kNoLocalization, "Plain Setting(S1)"},
        {kMod, 1, kLocalization, "Alpha Mod (Alpha)"},
        {kComponent, c1, kLocalization, "Component One (C1)"},
        {kSetting, s1, kLocalization, "S1"},
        {kMod, 4, kLocalization, "Gamma"},
        {kMod, 3, kLocalization, "Beta"},
        {kMod, 1, kNoProperties, "Alpha"},
        {kComponent, c1, kNoProperties, "C1"},
    };
    for (const NameCase& c : cases)
    {
        SCOPED_TRACE(c.expected);
        // The texts for LOC_GAMMA and "Plain Setting" exist in French only. The expected names
        // "Gamma" and "S1" show that such a text is not used, and that the raw value does not take
        // its place either once a localization service is attached.
        m_framework->SetLocalizationService(c.services == kLocalization
                                                ? new FakeLocalization({{1, "en_US", "LOC_ALPHA_NAME", "Alpha Mod"},
                                                                        {1, "en_US", "LOC_C1", "Component One"},
                                                                        {4, "fr_FR", "LOC_GAMMA", "Gamma en français"},
                                                                        {1, "fr_FR", "Plain Setting", "Réglage"}})
                                                : nullptr);
        m_framework->SetPropertiesService(nullptr);
        if (c.services != kNoProperties)
        {
            // The framework is already running, so the test initializes the replacement service
            // itself before attaching it.
            auto* properties = new Modding::PropertiesService();
            properties->Initialize(m_framework);
            m_framework->SetPropertiesService(properties);
        }
        // Every case, unknown rows included, has to overwrite this value.
        std::string name = "stale";
        if (c.kind == kMod)
            m_framework->GetModDisplayName(c.row, name);
        else if (c.kind == kComponent)
            m_framework->GetComponentDisplayName(c.row, name);
        else
            m_framework->GetSettingDisplayName(c.row, name);
        EXPECT_EQ(name, c.expected);
    }
}

// Deleting a scanned file removes its mod and everything recorded for it, in every table.
TEST_F(FrameworkQueryTest, DeletingAScannedFileCascades)
{
    // Yields twelve counts in one line. The link and property tables of components and settings
    // are counted by the owner ids remembered from storing, not through a join, so rows left
    // behind after their owner is gone would still show up.
    const std::string counts = "SELECT (SELECT count(*) FROM Mods WHERE ModRowId = {m}) || ',' ||"
                               " (SELECT count(*) FROM ModProperties WHERE ModRowId = {m}) || ',' ||"
                               " (SELECT count(*) FROM ModRelationships WHERE ModRowId = {m}) || ',' ||"
                               " (SELECT count(*) FROM LocalizedText WHERE ModRowId = {m}) || ',' ||"
                               " (SELECT count(*) FROM Files WHERE ModRowId = {m}) || ',' ||"
                               " (SELECT count(*) FROM Components WHERE ModRowId = {m}) || ',' ||"
                               " (SELECT count(*) FROM Settings WHERE ModRowId = {m}) || ',' ||"
                               " (SELECT count(*) FROM ComponentFiles WHERE ComponentRowId IN ({c})) || ',' ||"
                               " (SELECT count(*) FROM ComponentProperties WHERE ComponentRowId IN ({c})) || ',' ||"
                               " (SELECT count(*) FROM SettingFiles WHERE SettingRowId IN ({s})) || ',' ||"
                               " (SELECT count(*) FROM SettingProperties WHERE SettingRowId IN ({s})) || ',' ||"
                               " (SELECT count(*) FROM ScannedFiles WHERE Path = '{p}');";
    auto query = [&](const StoredMod& mod, const std::string& path) {
        std::string sql = counts;
        // Each search starts again from the beginning, so a value must not contain its own key or
        // the loop would not end.
        auto replace = [&sql](const std::string& key, const std::string& value) {
            for (size_t at; (at = sql.find(key)) != std::string::npos;)
                sql.replace(at, key.size(), value);
        };
        // The leading 0 matches no stored row and keeps the list valid for a mod without entries:
        // ids 1 and 2 give "0,1,2", no ids give "0".
        auto join = [](const std::vector<uint32_t>& ids) {
            std::string out = "0";
            for (uint32_t id : ids)
                out += "," + std::to_string(id);
            return out;
        };
        replace("{m}", std::to_string(mod.modRowId));
        replace("{c}", join(mod.components));
        replace("{s}", join(mod.settings));
        replace("{p}", path);
        return ShellQuery(m_modsPath, sql);
    };
    const std::string alphaPath = m_folder + "/Alpha1/Alpha.modinfo";
    const std::string betaPath = m_folder + "/Beta/Beta.modinfo";
    // Read in the order of the query: three files, two components and one setting; four component
    // files because C1 and C2 link two each; one component property because only C1 has a name; no
    // localized texts.
    EXPECT_EQ(query(m_alpha, alphaPath), "1,1,1,0,3,2,1,4,1,1,1,1\n");
    const std::string betaBefore = query(m_beta, betaPath);
    // The single mod property is the NULL one added in SetUp, since count(*) counts rows whatever
    // their value is.
    EXPECT_EQ(betaBefore, "1,1,1,1,1,1,1,1,0,1,0,1\n");

    Database::DatabaseQuery* remove = m_framework->GetStoredProcedures()->Get("DeleteScannedFile", true);
    ASSERT_NE(remove, nullptr);
    // The path is the only thing handed over. The rows in the other tables have to disappear
    // inside the database as a consequence.
    ASSERT_TRUE(remove->BindText(1, alphaPath.c_str()));
    ASSERT_TRUE(remove->Execute());
    // Finishes the statement before the file is read from outside; one still in progress could
    // keep its transaction open and hide the delete.
    remove->Reset();

    EXPECT_EQ(query(m_alpha, alphaPath), "0,0,0,0,0,0,0,0,0,0,0,0\n");
    EXPECT_EQ(query(m_beta, betaPath), betaBefore);
    EXPECT_FALSE(m_framework->ModExists(1));
    // Row 2 has the same mod id but came from a different scanned file, so it must stay.
    EXPECT_TRUE(m_framework->ModExists(2));
}
} // namespace
