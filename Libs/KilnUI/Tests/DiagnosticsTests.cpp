// The diagnostics' palette and reports.
#include "KilnUI/Contexts/ContextBase.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/MemBlocks.h"
#include "KilnUI/Core/UILock.h"
#include "KilnUI/Managers/Diagnostics.h"
#include "KilnUI/Managers/ToolTipManager.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <string>

TEST(UIDiagnostics, PaletteAndAutomaticColours)
{
    EXPECT_EQ(KilnUI::Diagnostics::PaletteColor(0), 0u);
    EXPECT_EQ(KilnUI::Diagnostics::PaletteColor(1), 0x220000FFu);
    EXPECT_EQ(KilnUI::Diagnostics::PaletteColor(12), 0x22FF8000u);
    EXPECT_EQ(KilnUI::Diagnostics::PaletteColor(13), 0u);
    uint32_t counter = 0; // reset at the start of every frame
    EXPECT_EQ(KilnUI::Diagnostics::NextAutoColor(counter), KilnUI::Diagnostics::PaletteColor(1));
    EXPECT_EQ(KilnUI::Diagnostics::NextAutoColor(counter), KilnUI::Diagnostics::PaletteColor(2));
    EXPECT_EQ(KilnUI::Diagnostics::NextAutoColor(counter), KilnUI::Diagnostics::PaletteColor(3));
    counter = 11;
    EXPECT_EQ(KilnUI::Diagnostics::NextAutoColor(counter), KilnUI::Diagnostics::PaletteColor(12));
    EXPECT_EQ(KilnUI::Diagnostics::NextAutoColor(counter), KilnUI::Diagnostics::PaletteColor(1)) << "wraps";
}

TEST(UIDiagnostics, AllocationAndCacheReports)
{
    const struct
    {
        uint32_t size;
        uint32_t reported;
    } kSizes[] = {{0, 0}, {1, 16}, {32, 32}, {40, 48}, {0xFFFFFFFFu, 0xFFFFFFF0u}};
    for (const auto& c : kSizes)
        EXPECT_EQ(KilnUI::Diagnostics::ReportedObjectSize(c.size), c.reported) << c.size;

    KilnUI::ResetClassCachesForTests();
    {
        KilnUI::ScopedUILock lock;
        ASSERT_NE(KilnUI::AllocateBlock(0x400000), nullptr);
        ASSERT_NE(KilnUI::FindBlock(0x100000, 0), nullptr);
    }
    const std::string report = KilnUI::Diagnostics::AllocationReport();
    EXPECT_NE(report.find("\nNumBlocks:   1 \n"), std::string::npos) << report;
    EXPECT_NE(report.find("Allocated: 4.00 mb, Used: 1.00 mb, Free: 3.00 mb \n"), std::string::npos)
        << report;
    EXPECT_NE(report.find("\nControlBase Size: "), std::string::npos) << report;

    const std::string caches = KilnUI::Diagnostics::CacheReport();
    EXPECT_EQ(caches.rfind("Active, \t\tTotal, \t\tObject Size,\t\t Total Size\t\t Name\n", 0), 0u);
    EXPECT_NE(caches.find("\t\t ControlBase\n"), std::string::npos) << caches;
    EXPECT_NE(caches.find("\t\t UIString32\n"), std::string::npos) << caches;
    KilnUI::ResetClassCachesForTests();
}

namespace
{
class UIDiagnosticsReports : public KilnUITest::RenderFixture
{
protected:
    // A plain control (owned by its parent) with an identifier and a context.
    static KilnUI::ControlBase* Node(const char* id, KilnUI::ContextBase* context,
                                     KilnUI::ControlBase* parent)
    {
        KilnUI::ControlBase* control = KilnUI::ControlBase::Create();
        control->SetFlags(KilnUI::ControlBase::OWNED_BY_PARENT);
        if (id)
            control->SetID(id);
        control->SetContext(context);
        parent->AddChild(control);
        return control;
    }
    KilnUI::ContextBase* NamedContext(const char* name, const char* id)
    {
        KilnUI::ContextBase* context = KilnUI::ContextBase::Create();
        context->SetBaseFileName(name);
        if (id)
            context->SetID(id);
        context->SetContext(context);
        m_Built.push_back(context);
        return context;
    }
};

TEST_F(UIDiagnosticsReports, ControlTreesGiveCountsAndDistributions)
{
    // Alpha: itself, Box (Inner, unnamed), Go. Beta: itself as "Popup", Go.
    KilnUI::ContextBase* alpha = NamedContext("Alpha", nullptr);
    KilnUI::ControlBase* box = Node("Box", alpha, alpha);
    Node("Inner", alpha, box);
    Node(nullptr, alpha, box);
    Node("Go", alpha, alpha);
    KilnUI::ContextBase* beta = NamedContext("Beta", "Popup");
    Node("Go", beta, beta);

    const std::string expected = "\nNum Child Nodes: 7\n"
                                 "\nChild Node distribution\n"
                                 "    4 nodes have     0 children\n"
                                 "    1 nodes have     1 children\n"
                                 "    2 nodes have     2 children\n"
                                 "\nControls ID distribution\n"
                                 "    2 nodes have control IDs with     0 characters\n"
                                 "    2 nodes have control IDs with     2 characters\n"
                                 "    1 nodes have control IDs with     3 characters\n"
                                 "    2 nodes have control IDs with     5 characters\n"
                                 "\nContexts containing controls:\n"
                                 "    2 controls in context \"Beta\"\n"
                                 "    5 controls in context \"Alpha\"\n";
    EXPECT_EQ(KilnUI::Diagnostics::ControlTreeReport({alpha, beta}), expected);

    m_Manager->AddRootContext(alpha);
    m_Manager->AddRootContext(beta);
    // The manager's trees: root contexts (most recent first), the modal stack (empty here), then
    // the tooltip manager's context.
    std::vector<const KilnUI::ControlBase*> expectedTrees = {beta, alpha};
    if (const KilnUI::ToolTipManager* tooltips = m_Manager->GetToolTipManager();
        tooltips && tooltips->GetContext())
        expectedTrees.push_back(tooltips->GetContext());
    EXPECT_EQ(KilnUI::Diagnostics::ManagerTrees(*m_Manager), expectedTrees);
    // A null root is skipped.
    EXPECT_EQ(KilnUI::Diagnostics::ControlTreeReport({nullptr}).rfind("\nNum Child Nodes: 0\n", 0), 0u);
    m_Manager->RemoveRootContext(alpha);
    m_Manager->RemoveRootContext(beta);
}

TEST_F(UIDiagnosticsReports, TextureListPadsPathsByCharacters)
{
    ASSERT_NE(m_Manager->GetTexture("UI/Plain.dds", nullptr), nullptr);
    ASSERT_NE(m_Manager->GetTexture("UI/L\xC3\xA4ufer.dds", nullptr), nullptr);
    const std::string longName = "UI/" + std::string(40, 'x') + ".dds";
    ASSERT_NE(m_Manager->GetTexture(longName.c_str(), nullptr), nullptr);
    ASSERT_EQ(m_Loader.records.size(), 3u);
    m_Loader.records[1]->compressed = true;

    const std::string report = KilnUI::Diagnostics::TextureReport(*m_Manager);
    EXPECT_EQ(report.rfind("***Used Textures***\n", 0), 0u) << report;
    EXPECT_NE(report.find("\n" + std::string(18, ' ') + "UI/Plain.dds U \n"), std::string::npos) << report;
    // Thirteen characters, fourteen bytes: padded to thirty characters.
    EXPECT_NE(report.find("\n" + std::string(17, ' ') + "UI/L\xC3\xA4ufer.dds C \n"), std::string::npos)
        << report;
    EXPECT_NE(report.find("\n" + longName + " U \n"), std::string::npos) << report;
}
} // namespace
