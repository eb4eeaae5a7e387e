// The diagnostics' palette and reports.
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/MemBlocks.h"
#include "KilnUI/Core/UILock.h"
#include "KilnUI/Managers/Diagnostics.h"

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
