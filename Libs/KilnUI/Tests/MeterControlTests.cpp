// The meter: its sweep table against an independent float32 reading, the animated percent,
// the shadow rules, textures and what it draws.
#include "KilnUI/Controls/Bar/BarAnim.h"
#include "KilnUI/Controls/Meter/MeterControl.h"
#include "KilnUI/Controls/Meter/MeterSweep.h"
#include "KilnUI/Render/QuadDrawRecord.h"
#include "KilnUI/Render/RenderTypes.h"
#include "RenderTestSupport.h"
#include "UITestFiles.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace MeterControlTests
{
using KilnUI::MeterControl;
namespace QW = KilnUI::QuadWord;

constexpr float kSinPi = -8.742278e-8f;
constexpr float kSinTwoPi = 1.7484555e-7f;

class MeterTest : public KilnUITest::RenderFixture
{
protected:
    MeterControl* Meter(const std::string& xml)
    {
        KilnUI::ControlBase* control = Build(xml);
        return control && control->GetType() == MeterControl::kTypeCode ? static_cast<MeterControl*>(control) : nullptr;
    }
    std::vector<KilnUITest::SeenDraw> Drawn(MeterControl* meter, const ZhqVector2& at = ZhqVector2(0, 0))
    {
        Graphics::CommandStream* stream = MakeStream();
        const float one = 1.0f, zero = 0.0f;
        meter->Render(stream, at, one, one, zero);
        return Draws(stream);
    }
    static std::vector<float> Values(const KilnUI::UIQuad& quad)
    {
        const float* r = quad.GetRotation();
        const KilnUI::UIMaskInfo* m = quad.GetMaskInfo();
        return {r[0], r[1], r[2], r[3], m->atlasScale.x, m->atlasScale.y, m->atlasOffset.x, m->atlasOffset.y};
    }
};

std::string Hex(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    char text[12];
    std::snprintf(text, sizeof(text), "%08x", bits);
    return text;
}

TEST_F(MeterTest, SweepTableMatchesAFloat32Reading)
{
    const float justBelowHalf = std::nextafter(0.5f, 0.0f);
    const float percents[] = {0.0f, 0.25f, justBelowHalf, 0.5f, 0.75f, 1.0f};
    std::string table;
    for (const float percent : percents)
        for (const bool ccw : {false, true})
            for (const bool follow : {false, true})
            {
                MeterControl* meter = Meter(std::string("<Meter Size='64,64' CounterClockwise='") + (ccw ? "1" : "0") +
                                            "' Follow='" + (follow ? "T" : "f") + "'/>");
                ASSERT_NE(meter, nullptr);
                meter->SetPercent(percent); // speed 0: applied at once
                char head[64];
                std::snprintf(head, sizeof(head), "%.9g %d %d ", double(percent), ccw ? 1 : 0, follow ? 1 : 0);
                table += head + Hex(meter->GetAngle());
                for (const auto which : {MeterControl::MAIN_LEFT, MeterControl::MAIN_RIGHT})
                    for (const float value : Values(meter->GetQuad(which)))
                        table += " " + Hex(value);
                const std::vector<KilnUITest::SeenDraw> draws = Drawn(meter);
                table += " " + std::to_string(draws.size());
                for (const KilnUITest::SeenDraw& draw : draws)
                    table += " " + std::to_string(int(draw.F(QW::kPosition)));
                table += "\n";

                // What the rules give exactly, checked here as well.
                const bool large = percent >= 0.5f;
                EXPECT_EQ(draws.size(), large ? 2u : 1u) << percent;
                if (!ccw && percent == 1.0f)
                {
                    const std::vector<float> left = Values(meter->GetQuad(MeterControl::MAIN_LEFT));
                    const std::vector<float> right = Values(meter->GetQuad(MeterControl::MAIN_RIGHT));
                    EXPECT_EQ(left[5], kSinTwoPi) << "left mask R(-2 pi)";
                    EXPECT_EQ(left[6], -kSinTwoPi);
                    EXPECT_EQ(right[4], -1.0f);
                    EXPECT_EQ(right[5], -kSinPi) << "right mask R(pi)";
                    EXPECT_EQ(right[6], kSinPi);
                }
                if (!ccw && percent == 0.0f)
                {
                    const std::vector<float> right = Values(meter->GetQuad(MeterControl::MAIN_RIGHT));
                    EXPECT_EQ(right[4], 1.0f) << "mask R(0)";
                    EXPECT_EQ(right[6], 0.0f);
                    EXPECT_EQ(Values(meter->GetQuad(MeterControl::MAIN_LEFT))[4], 1.0f) << "left untouched";
                    EXPECT_EQ(Values(meter->GetQuad(MeterControl::MAIN_LEFT))[6], 1.0f);
                }
                if (!follow)
                {
                    const float* turn =
                        meter->GetQuad(ccw ? MeterControl::MAIN_LEFT : MeterControl::MAIN_RIGHT).GetRotation();
                    EXPECT_EQ(turn[0], 1.0f) << "R(2 pi): the halves hold still";
                    EXPECT_EQ(turn[1], -kSinTwoPi);
                    EXPECT_EQ(turn[2], kSinTwoPi);
                }
                EXPECT_EQ(draws[0].record.method, 10) << "mode 9, remapped for a one-handle texture";
            }

    if (std::system("python3 -c pass >/dev/null 2>&1") == 0)
    {
        std::string script = __FILE__;
        script = script.substr(0, script.find_last_of('/')) + "/Fixtures/check_meter_sweep.py";
        const std::string dump = testing::TempDir() + "meter-sweep-" + std::to_string(::getpid()) + ".txt";
        std::ofstream(dump) << table;
        EXPECT_EQ(std::system(("python3 " + script + " " + dump).c_str()), 0) << table;
        std::remove(dump.c_str());
    }
}

TEST_F(MeterTest, SetUpAndDrawOrder)
{
    // Halves of nearest-integer width; the right one starts half-way across the texture.
    MeterControl* meter = Meter("<Meter Size='51,40' Color='255,0,0,255' HasShadow='1' ShadowAlpha='0.5'/>");
    ASSERT_NE(meter, nullptr);
    EXPECT_EQ(meter->GetHalfWidth(), 26.0f);
    const KilnUI::UIQuad& left = meter->GetQuad(MeterControl::MAIN_LEFT);
    const KilnUI::UIQuad& right = meter->GetQuad(MeterControl::MAIN_RIGHT);
    EXPECT_EQ(left.GetSize().x, 26.0f);
    EXPECT_EQ(right.GetSize().y, 40.0f);
    EXPECT_EQ(right.GetUVOffset().x, 0.5f);
    EXPECT_EQ(left.GetDrawMode(), MeterControl::kSweepDrawMode);
    EXPECT_EQ(Values(left)[4], 1.0f) << "initial mask values 1, 0, 1, 0";
    EXPECT_EQ(Values(left)[6], 1.0f);
    ASSERT_TRUE(left.HasTexture()) << "the default texture";
    EXPECT_TRUE(meter->GetQuad(MeterControl::SHADOW_RIGHT).HasTexture());
    // Shadow colour: trunc(0.5 x 255) in the alpha byte over the meter colour.
    EXPECT_EQ(meter->GetMeterColor(), 0xFF0000FFu);
    EXPECT_EQ(meter->GetQuad(MeterControl::SHADOW_LEFT).GetDrawMode(), MeterControl::kSweepDrawMode);

    meter->SetPercents(0.25f, 0.75f);
    std::vector<KilnUITest::SeenDraw> draws = Drawn(meter, ZhqVector2(100, 50));
    ASSERT_EQ(draws.size(), 3u) << "shadow right and left, then the main right half";
    EXPECT_EQ(draws[0].F(QW::kPosition), 126.0f);
    EXPECT_EQ(draws[1].F(QW::kPosition), 100.0f);
    EXPECT_EQ(draws[2].F(QW::kPosition), 126.0f);
    EXPECT_EQ(draws[0].F(QW::kColor + 3), 127.0f * 0.003921569f);
    EXPECT_EQ(draws[2].F(QW::kColor + 3), 1.0f);
    EXPECT_EQ(draws[0].F(QW::kColor + 2), 0.0f);

    // Counter-clockwise begins with the left half; a clip draws the same quads.
    meter->SetCounterClockwise(true);
    meter->SetShadowPercent(0.0f);
    Graphics::CommandStream* stream = MakeStream();
    const float one = 1.0f, zero = 0.0f;
    meter->ClipRender(stream, ZhqVector2(0, 0), one, one, zero, KilnUI::AABB{0, 0, 500, 500});
    draws = Draws(stream);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].F(QW::kPosition), 0.0f);
    EXPECT_EQ(draws[1].F(QW::kPosition), 0.0f);
    EXPECT_EQ(draws[1].F(QW::kClip + 1), 500.0f);
    EXPECT_GE(meter->GetMemSize(), sizeof(MeterControl));
}

TEST_F(MeterTest, AnimatedPercent)
{
    // The XML percent (clamped) shows from the first update.
    MeterControl* meter = Meter("<Meter Size='64,64' Percent='1.5'/>");
    ASSERT_NE(meter, nullptr);
    EXPECT_EQ(meter->GetShownPercent(), 1.5f) << "stored raw";
    meter->Update(0.1f);
    EXPECT_EQ(meter->GetShownPercent(), 1.0f);

    // 0.1 to 0.9 at 0.5 per second; the angle follows.
    meter = Meter("<Meter Size='64,64' Percent='0.1' Speed='0.5'/>");
    ASSERT_NE(meter, nullptr);
    meter->Update(2.0f);
    meter->SetPercent(0.9f);
    EXPECT_FLOAT_EQ(meter->GetShownPercent(), 0.1f);
    meter->Update(1.0f);
    EXPECT_FLOAT_EQ(meter->GetShownPercent(), 0.5f);
    EXPECT_FLOAT_EQ(meter->GetAngle(), 3.14159265f);

    // SetPercents during the move: the next update overwrites the percent, the shadow stays.
    meter->SetPercents(0.2f, 0.3f);
    EXPECT_EQ(meter->GetShownPercent(), 0.2f);
    meter->Update(0.5f);
    EXPECT_FLOAT_EQ(meter->GetShownPercent(), 0.7f);
    EXPECT_EQ(meter->GetShadowPercent(), 0.3f);

    // Speed 0 stops the move and jumps; values are clamped when shown, kept raw as target.
    meter->SetAnimationSpeed(0.0f);
    meter->SetPercent(-2.0f);
    EXPECT_EQ(meter->GetShownPercent(), 0.0f);
    EXPECT_EQ(meter->GetTargetPercent(), -2.0f);
    EXPECT_TRUE(meter->GetInternalAnim()->IsStopped());
    meter->Update(1.0f);
    EXPECT_EQ(meter->GetShownPercent(), 0.0f);
    meter->SetShadowPercent(std::nanf(""));
    EXPECT_EQ(meter->GetShadowPercent(), 0.0f);
    meter->SetShadowPercent(7.0f);
    EXPECT_EQ(meter->GetShadowPercent(), 1.0f);
}

TEST_F(MeterTest, ShadowColourAndTextureRules)
{
    KilnUITest::TempFolder folder;
    const std::u16string styles = KilnUITest::ToU16(
        folder.Write("Styles.xml", R"(<Styles><Shadowed HasShadow="true" ShadowAlpha="0.25"/></Styles>)"));
    m_Manager->LoadStyleDoc(styles.c_str());

    // A style's true HasShadow is not undone by the element.
    MeterControl* styled = Meter("<Meter Size='64,64' Style='Shadowed' HasShadow='false' Color='0,255,0,255'/>");
    ASSERT_NE(styled, nullptr);
    EXPECT_TRUE(styled->HasShadow());
    EXPECT_EQ(styled->GetShadowAlpha(), 0.25f);
    std::vector<KilnUITest::SeenDraw> draws = Drawn(styled);
    // SetColor leaves the shadow; SetShadowColor replaces its whole colour.
    styled->SetColor(0x11223344u);
    styled->SetShadowPercent(0.1f);
    draws = Drawn(styled);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].F(QW::kColor + 3), 63.0f * 0.003921569f) << "trunc(0.25 x 255) = 63";
    EXPECT_EQ(draws[0].F(QW::kColor + 1), 1.0f) << "green from the XML colour";
    EXPECT_EQ(draws[1].F(QW::kColor), float(0x44) * 0.003921569f);
    styled->SetShadowColor(0x00000080u);
    draws = Drawn(styled);
    EXPECT_EQ(draws[0].F(QW::kColor + 3), 0.0f);
    EXPECT_EQ(draws[0].F(QW::kColor), float(0x80) * 0.003921569f);

    // Without HasShadow the shadow halves are never set up or drawn, and SetTexture binds
    // only the main halves (the XML texture went to all four).
    MeterControl* plain = Meter("<Meter Size='64,64' Texture='Plain.dds' HasShadow='yes'/>");
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->HasShadow());
    EXPECT_FALSE(plain->GetQuad(MeterControl::SHADOW_LEFT).HasMaskInfo());
    plain->SetShadowPercent(1.0f);
    plain->SetPercent(1.0f);
    EXPECT_EQ(Drawn(plain).size(), 2u);
    KilnUI::UITextureInfo* before = plain->GetQuad(MeterControl::SHADOW_LEFT).GetTexture();
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->references, 4);
    EXPECT_TRUE(plain->SetTexture("Other.dds"));
    EXPECT_EQ(plain->GetQuad(MeterControl::SHADOW_LEFT).GetTexture(), before);
    KilnUI::UITextureInfo* after = plain->GetQuad(MeterControl::MAIN_LEFT).GetTexture();
    ASSERT_NE(after, before);
    EXPECT_EQ(after->references, 2);
    EXPECT_EQ(before->references, 2);
    EXPECT_EQ(plain->GetQuad(MeterControl::MAIN_RIGHT).GetUVOffset().x, 0.5f);
    EXPECT_EQ(plain->GetQuad(MeterControl::MAIN_LEFT).GetTextureSize().x, 32.0f);
    EXPECT_FALSE(plain->SetTexture(""));
    EXPECT_EQ(plain->GetQuad(MeterControl::MAIN_LEFT).GetTexture(), after);
}

// The sweep function alone: the half-way rule in double, and the turn direction.
TEST(MeterSweepRules, HalfWayAndTurn)
{
    EXPECT_TRUE(KilnUI::ComputeMeterSweep(0.5f, false, false).Large);
    EXPECT_FALSE(KilnUI::ComputeMeterSweep(std::nextafter(0.5f, 0.0f), false, false).Large);
    const KilnUI::MeterSweep cw = KilnUI::ComputeMeterSweep(0.25f, false, true);
    const KilnUI::MeterSweep ccw = KilnUI::ComputeMeterSweep(0.25f, true, true);
    EXPECT_TRUE(cw.SetsRight && !cw.SetsLeft);
    EXPECT_TRUE(ccw.SetsLeft && !ccw.SetsRight);
    EXPECT_NEAR(cw.RightQuad.m[2], -1.0f, 1e-7f) << "follows clockwise by -theta";
    EXPECT_NEAR(ccw.LeftQuad.m[2], 1.0f, 1e-7f);
}
} // namespace MeterControlTests
