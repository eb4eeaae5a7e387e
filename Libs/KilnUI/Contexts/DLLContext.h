#pragma once
// "DLLContext": a context whose behaviour comes from a native module named after its layout
// (DLLContextModule.h). Modules load only from the program's own folder and never for a
// layout inside a mod root; every failure is logged and the context runs without a module.
#include "KilnUI/Contexts/ContextBase.h"
#include "KilnUI/Contexts/DLLContextModule.h"

#include <string>

namespace KilnUI
{
class DLLContext : public ContextBase
{
public:
    static constexpr uint32_t kMaxModulePath = 259;

    static DLLContext* Create();
    DLLContext();
    ~DLLContext() override;

    void DestroyControl() override;
    void Initialize() override;
    void Shutdown() override;
    bool ProcessInput(const InputStruct& input, const ZhqVector2& position) override;

    bool HasModule() const { return m_pModule != nullptr; }
    // The module file the last Initialize looked for (empty before).
    const std::string& GetModulePath() const { return m_ModulePath; }

private:
    void LoadModule();
    void ReleaseModule();
    void OnModuleInitialize(KilnUI_UIManager* manager);
    void OnModuleShutdown(ContextBase* context);
    void OnModuleUpdate(float dt);
    bool OnModuleInput(const InputStruct& input);
    void OnModuleHide(ContextBase* context);
    void OnModuleShow(ContextBase* context);

    std::string m_ModulePath;
    void* m_pModule = nullptr;
    DLLContextInitializeFn m_pfnInitialize = nullptr;
    DLLContextNotifyFn m_pfnShutDown = nullptr;
    DLLContextUpdateFn m_pfnUpdate = nullptr;
    DLLContextInputFn m_pfnInput = nullptr;
    DLLContextNotifyFn m_pfnHide = nullptr;
    DLLContextNotifyFn m_pfnShow = nullptr;
    ZhqVector2 m_InputOffset{0.0f, 0.0f};
};
} // namespace KilnUI
