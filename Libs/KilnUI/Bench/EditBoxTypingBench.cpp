// Typing 500 characters one by one into an edit box against appending the same UTF-8 bytes to a
// std::string and measuring each new character's advance with the same font. The goal: at most
// 3 times the plain append per character.
#include "KilnUI/Controls/EditBox/EditBoxControl.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Manager/UIManager.h"

#include "Font/FontSystem.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace
{
constexpr int kTyped = 500;
constexpr const char* kTypingFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Letters with an accented one now and then (510 bytes in all, within the box's 512).
char16_t TypedUnit(int i)
{
    // The accented letter comes at i = 49, 99 and so on up to 499, ten times in 500; the rest
    // cycle through a to z, so i = 27 gives 'b'.
    return (i % 50 == 49) ? u'\u00E9' : static_cast<char16_t>(u'a' + i % 26);
}

// Makes the two font calls public so that TypingSetup can start and stop the fonts itself.
class TypingManager : public KilnUI::KilnUI_UIManager
{
public:
    using KilnUI::KilnUI_UIManager::InitializeFonts;
    using KilnUI::KilnUI_UIManager::ShutdownFonts;
};

struct TypingSetup
{
    std::unique_ptr<TypingManager> manager;
    KilnUI::EditBoxControl* box = nullptr;

    TypingSetup()
    {
        manager = std::make_unique<TypingManager>();
        KilnUI::KilnUI_UIManager::SetGlobal(manager.get());
        manager->GetScreen().SetScreenSize(TZhqInt2{1280, 720}, 1.0f);
        manager->InitializeFonts();
        // Set once the fonts are up and before the box is created, so the box finds the default
        // font in place.
        KilnUI::TextControl::SetDefaultFont(kTypingFont);
        box = KilnUI::EditBoxControl::Create();
        box->SetSizeVal(400, 24);
        box->Initialize();
    }
    ~TypingSetup()
    {
        // The box goes first, while the fonts and the global manager still exist; the global
        // pointer is cleared before the manager is destroyed.
        box->DestroyControl();
        manager->ShutdownFonts();
        KilnUI::KilnUI_UIManager::SetGlobal(nullptr);
        manager.reset();
        KilnUI::UIEventSystem::ResetForTests();
        KilnUI::ResetClassCachesForTests();
    }
};

void BM_EditBox_Type500(benchmark::State& state)
{
    TypingSetup setup;
    for (auto _ : state)
    {
        // Without this a second pass would add another 510 bytes and run past the box's 512.
        setup.box->ClearString();
        for (int i = 0; i < kTyped; ++i)
            setup.box->HandleCharacter(static_cast<uint16_t>(TypedUnit(i)));
        benchmark::DoNotOptimize(setup.box->GetCaretX());
    }
    // The size is in UTF-8 bytes: 500 characters plus one extra byte for each of the ten accented
    // ones, 510. Refused characters would make the typing look cheaper than it is, so a mismatch
    // is reported as an error. Just the last pass is checked.
    if (setup.box->GetText().size() != kTyped + kTyped / 50)
        state.SkipWithError("the box did not take every character");
    state.SetItemsProcessed(state.iterations() * kTyped);
}
BENCHMARK(BM_EditBox_Type500);

void BM_EditBox_PlainAppend500(benchmark::State& state)
{
    TypingSetup setup;
    // Font system and face come from the same setup as the box, so both benchmarks measure with
    // the same font.
    Font::FontSystem* fonts = setup.manager->GetFontSystem();
    const uint32_t face = setup.box->GetTextDisplay().GetFont();
    std::string text;
    for (auto _ : state)
    {
        text.clear();
        float width = 0.0f;
        for (int i = 0; i < kTyped; ++i)
        {
            const char16_t unit = TypedUnit(i);
            if (unit < 0x80)
                text.push_back(static_cast<char>(unit));
            else
            {
                // Two-byte UTF-8, enough up to U+07FF. U+00E9 gives 0xC0 | 3 = 0xC3, then 0x80 |
                // 0x29 = 0xA9.
                text.push_back(static_cast<char>(0xC0 | (unit >> 6)));
                text.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
            }
            // Locked per character rather than once around the loop, so the plain side pays for
            // the lock 500 times per pass.
            fonts->Lock(0);
            width += fonts->GetAdvance(face, unit);
            fonts->Unlock(0);
        }
        benchmark::DoNotOptimize(width);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * kTyped);
}
BENCHMARK(BM_EditBox_PlainAppend500);
} // namespace
