#pragma once
// The application the program runs until the full one arrives: it loads "AppOptions.txt"
// from the product folder, fills the host's settings from it, and ends at the first close.
// Without a host script it closes itself after the first tick.
#include "AppHost/AppHost.h"
#include "AppHost/Config.h"

#include <string>

namespace App
{
class MinimalApp final : public AppHost::IApplication
{
public:
    int32_t PreInit() override;
    int32_t InitialInit() override { return 0; }
    int32_t GUIInit() override { return 0; }
    bool HandleEvent(AppHost::HostEvent& event) override;
    void Update(const AppHost::TickInfo& tick) override;
    int32_t GUIShutdown() override { return 0; }
    void FinalShutdown(int32_t reason) override { (void)reason; }
    void ReportError(const char16_t* text, const AppHost::ErrorInfo& error) override
    {
        (void)text;
        (void)error;
    }

    AppHost::Config& GetAppOptions() { return m_appOptions; }
    // "<documents>/My Games/Aurevant VI" of the host's documents folder.
    const std::string& GetProductFolder() const { return m_productFolder; }

private:
    AppHost::Config m_appOptions;
    std::string m_productFolder;
    bool m_closePosted = false;
};
} // namespace App
