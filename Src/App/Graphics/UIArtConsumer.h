#pragma once
// The UI's art consumer (load group 0). Its art names the UI texture packages; until the UI
// texture library reads them through the manager, configuring records the pass only.
#include "Graphics/ArtDefs/ArtDefInterfaces.h"

#include <atomic>

namespace App
{
class UIArtConsumer final : public IArtDefConsumer
{
public:
    void Configure(AssetObjects::ArtDefSet& set) override;
    uint32_t GetConfigureCount() const { return m_nConfigured.load(); }

private:
    std::atomic<uint32_t> m_nConfigured{0};
};

UIArtConsumer& GetUIArtConsumer();
} // namespace App
