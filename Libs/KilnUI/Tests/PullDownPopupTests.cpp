// A pull-down's popup: viewport and frame sizes, opening below or above the button, and the
// rules that close an open pull-down.
#include "KilnUI/Controls/PullDown/PullDownClosing.h"
#include "KilnUI/Controls/PullDown/PullDownPopup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace PullDownPopupTests
{
using KilnUI::PullDownInputOutcome;

TEST(PullDownPopup, SizesTheViewportAndFrame)
{
    struct Case
    {
        std::string name;
        float stackWidth, stackHeight;
        uint32_t threshold;
        bool autoSize;
        float popupWidth;
        float width, height;
        bool scrolls;
    };
    const Case cases[] = {
        {"entries lower than the threshold", 60, 80, 100, false, 0, 60, 80, false},
        {"entries higher than the threshold", 60, 150, 100, false, 0, 60, 100, true},
        {"exactly the threshold", 60, 100, 100, false, 0, 60, 100, false},
        {"auto-sized popup takes the popup width", 60, 40, 100, true, 170, 170, 40, false},
        {"no entries", 0, 0, 100, false, 0, 0, 0, false},
        {"threshold 0", 60, 80, 0, false, 0, 60, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const KilnUI::PullDownViewport v =
            KilnUI::MeasurePullDownViewport(c.stackWidth, c.stackHeight, c.threshold, c.autoSize, c.popupWidth);
        EXPECT_FLOAT_EQ(v.width, c.width);
        EXPECT_FLOAT_EQ(v.height, c.height);
        EXPECT_EQ(v.scrolls, c.scrolls);
    }

    // Scroll space: |bar offset x| + bar width, nothing without a bar.
    EXPECT_FLOAT_EQ(KilnUI::PullDownScrollSpace(true, -6, 14), 20);
    EXPECT_FLOAT_EQ(KilnUI::PullDownScrollSpace(false, -6, 14), 0);
    // Popup width: pull-down width - 2 x frame padding x - scroll space.
    EXPECT_FLOAT_EQ(KilnUI::PullDownPopupWidth(200, 5, 20), 170);
    // Frame width without auto-size: auto width + scroll space - 2 x padding x; with it, the
    // pull-down's width.
    EXPECT_FLOAT_EQ(KilnUI::PullDownGridWidth(false, 200, 90, 20, 5), 100);
    EXPECT_FLOAT_EQ(KilnUI::PullDownGridWidth(true, 200, 90, 20, 5), 200);
}

TEST(PullDownPopup, OpensAboveWhenItWouldPassTheBottom)
{
    KilnUI::PullDownOpening base;
    base.savedParentY = 500;
    base.gridHeight = 120;
    base.gridCurrentY = 30;
    base.buttonHeight = 30;
    base.uiHeight = 768;

    struct Case
    {
        std::string name;
        float parentY, currentY, restY, homeX, homeY;
        bool offBottom;
        float gridX, gridY, keptRest;
        bool flipped;
    };
    const Case cases[] = {
        // 500 + 120 + 30 = 650 fits.
        {"fits below", 500, 30, 0, 4, 30, false, 4, 30, 30, false},
        // 700 + 120 + 30 passes 768: home y 30 -> 30 - (30 + 120).
        {"passes the bottom, home offset set", 700, 30, 0, 4, 30, false, 4, -120, 30, true},
        // Home y 0: -(button height + grid height).
        {"passes the bottom, home offset 0", 700, 0, 0, 0, 0, false, 0, -150, 0, true},
        // Exactly the UI height is not past it.
        {"bottom exactly at the UI height", 618, 30, 0, 0, 30, false, 0, 30, 30, false},
        // Reopening after a flip measures with the rest offset, not the flipped one: with the
        // flipped -150 the bottom would be 670 and it would open below.
        {"reopening a flipped popup", 700, -150, 0, 0, 0, true, 0, -150, 0, true},
        // Flipped before, now fits again with the rest offset: opens below, home offset.
        {"flipped before, fits now", 100, -150, 0, 0, 0, true, 0, 0, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KilnUI::PullDownOpening o = base;
        o.savedParentY = c.parentY;
        o.gridCurrentY = c.currentY;
        o.gridRestY = c.restY;
        o.gridHomeX = c.homeX;
        o.gridHomeY = c.homeY;
        o.offBottom = c.offBottom;
        const KilnUI::PullDownPlacement p = KilnUI::PlacePullDownGrid(o);
        EXPECT_FLOAT_EQ(p.gridX, c.gridX);
        EXPECT_FLOAT_EQ(p.gridY, c.gridY);
        EXPECT_FLOAT_EQ(p.restY, c.keptRest);
        EXPECT_EQ(p.offBottom, c.flipped);
    }

    // A NaN height never flips (the comparison is false) and does not trap.
    KilnUI::PullDownOpening nan = base;
    nan.gridHeight = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(KilnUI::PlacePullDownGrid(nan).offBottom);
}

TEST(PullDownPopup, ClosingRules)
{
    constexpr uint32_t kEscape = 103;
    struct Case
    {
        std::string name;
        uint8_t type;
        uint32_t key;
        bool over;
        PullDownInputOutcome outcome;
    };
    const Case cases[] = {
        {"Escape key-up closes", 1, kEscape, true, PullDownInputOutcome::Close},
        {"Escape key-down does not", 0, kEscape, false, PullDownInputOutcome::Pass},
        {"another key-up does not", 1, 104, false, PullDownInputOutcome::Pass},
        {"right release closes inside", 17, 0, true, PullDownInputOutcome::Close},
        {"right release closes outside", 17, 0, false, PullDownInputOutcome::Close},
        {"left press outside is swallowed", 13, 0, false, PullDownInputOutcome::Consume},
        {"left press inside goes on", 13, 0, true, PullDownInputOutcome::Pass},
        {"left release outside closes and goes on", 14, 0, false, PullDownInputOutcome::CloseAndContinue},
        {"left release inside goes on", 14, 0, true, PullDownInputOutcome::Pass},
        {"wheel over the pull-down closes", 22, 0, true, PullDownInputOutcome::Close},
        {"wheel outside closes", 22, 0, false, PullDownInputOutcome::Close},
        {"touch outside closes", 29, 0, false, PullDownInputOutcome::Close},
        {"touch inside goes on", 29, 0, true, PullDownInputOutcome::Pass},
        {"mouse move outside goes on", 12, 0, false, PullDownInputOutcome::Pass},
        {"unknown type goes on", 250, kEscape, false, PullDownInputOutcome::Pass},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KilnUI::DecidePullDownClosing(c.type, c.key, c.over), c.outcome);
    }
}
} // namespace PullDownPopupTests
