// 10,000 mouse moves routed by the UI manager over a panel of 100 buttons (10 x 10, 40 x 20
// each) against the same routing over 100 plain containers of the same sizes and places. The
// pointer walks across the panel, so buttons gain and lose the mouse-over. The goal: the
// buttons cost at most twice the containers.
#include "KilnUI/Contexts/ContextBase.h"
#include "KilnUI/Controls/Button/ButtonControl.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Manager/InputStruct.h"
#include "KilnUI/Manager/UIManager.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
struct ButtonPanel
{
    std::unique_ptr<KilnUI::KilnUI_UIManager> manager;
    KilnUI::ContextBase* root = nullptr;

    explicit ButtonPanel(bool buttons)
    {
        manager = std::make_unique<KilnUI::KilnUI_UIManager>();
        KilnUI::KilnUI_UIManager::SetGlobal(manager.get());
        manager->GetScreen().SetScreenSize(TZhqInt2{1280, 720}, 1.0f);
        root = KilnUI::ContextBase::Create();
        root->SetSizeVal(1280, 720);
        KilnUI::ControlBase* panel = KilnUI::ControlBase::Create();
        panel->SetFlags(KilnUI::ControlBase::OWNED_BY_PARENT);
        root->AddChild(panel);
        panel->SetSizeVal(400, 200);
        for (int i = 0; i < 100; ++i)
        {
            KilnUI::ControlBase* control = buttons ? static_cast<KilnUI::ControlBase*>(KilnUI::ButtonControl::Create())
                                                   : KilnUI::ControlBase::Create();
            control->SetFlags(KilnUI::ControlBase::OWNED_BY_PARENT);
            panel->AddChild(control);
            control->SetSizeVal(40, 20);
            control->SetOffsetVal(float(i % 10) * 40, float(i / 10) * 20);
        }
        root->Initialize();
        manager->AddRootContext(root);
    }
    ~ButtonPanel()
    {
        manager->RemoveRootContext(root);
        root->DestroyControl();
        KilnUI::KilnUI_UIManager::SetGlobal(nullptr);
        manager.reset();
        KilnUI::UIEventSystem::ResetForTests();
        KilnUI::ResetClassCachesForTests();
    }
    void Route10000()
    {
        for (int i = 0; i < 10000; ++i)
        {
            const auto x = static_cast<int16_t>((i * 7) % 400);
            const auto y = static_cast<int16_t>((i * 3) % 200);
            manager->SetMousePos(x, y);
            benchmark::DoNotOptimize(manager->ProcessInput(KilnUI::InputStruct::Pointer(12, x, y)));
        }
        KilnUI::UIEventSystem::Publish();
    }
};

void BM_ButtonPanel_Moves(benchmark::State& state)
{
    ButtonPanel panel(true);
    for (auto _ : state)
        panel.Route10000();
}
BENCHMARK(BM_ButtonPanel_Moves)->Unit(benchmark::kMillisecond);

void BM_ContainerPanel_Moves(benchmark::State& state)
{
    ButtonPanel panel(false);
    for (auto _ : state)
        panel.Route10000();
}
BENCHMARK(BM_ContainerPanel_Moves)->Unit(benchmark::kMillisecond);
} // namespace
