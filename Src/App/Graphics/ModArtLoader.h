#pragma once
// The modding framework's handler of "ModArt" components: while the framework applies the
// components of the enabled mods it only collects their ".dep" files; when the gameplay
// content has changed it makes the provider's active art the base game's plus exactly those
// files and, when that changed anything, starts a full-reload pass of the art (in the
// background; nothing waits for it).
#include "Modding/Interfaces.h"

#include <string>
#include <vector>

class ModArtLoader final : public Modding::IComponentHandler
{
public:
    // Subscribes to the content-change event; the destructor removes the subscription.
    ModArtLoader();
    ~ModArtLoader() override;
    ModArtLoader(const ModArtLoader&) = delete;
    ModArtLoader& operator=(const ModArtLoader&) = delete;

    bool BeginApplyComponents(Modding::IFramework* framework) override;
    // Always true: a component that cannot be read is named in "Modding.log" and the
    // framework goes on with the others.
    bool ApplyComponent(uint32_t componentRowId) override;
    bool EndApplyComponents() override;

    // The event's payload: a flags byte first; bit 2 (downloads still pending) discards what
    // was collected, so only base art stays active.
    void OnAfterGameplayContentChange(const void* data);

    // The ".dep" files collected since the last content change, in order.
    const std::vector<std::u16string>& GetPending() const { return m_Pending; }

private:
    void ApplyPending();
    void Warn(const char* text) const;

    Modding::IFramework* m_pFramework = nullptr;
    std::vector<std::u16string> m_Pending;
};

Modding::IComponentHandler* CreateModArtLoader();
