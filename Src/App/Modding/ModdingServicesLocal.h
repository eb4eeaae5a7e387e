#pragma once
// Modding's filler of ModdingServices: forwards each member to AppModdingFramework and the
// mod-record helpers. The application installs it for its whole life.
#include "App/GameCoreSupport/Context/ModdingServices.h"

namespace App
{
class ModdingServicesLocal final : public ModdingServices
{
public:
    static void Install();
    static void Remove();

    ScopedLock Lock() override;
    Modding::Framework* GetFramework() override;
    void SetConfigurationDirty() override;
    uint32_t ListContentFiles(const char* name, std::vector<std::u16string>& files) override;
    uint32_t GetGameplayScriptCount() override;
    const char16_t* GetGameplayScriptPath(uint32_t index) override;
    uint32_t GetModRecord(Data::TypedVariantMap& map, uint32_t listKey, int64_t modRowId) override;
    void WriteModListJson(std::string& out, const Data::TypedVariantMap& map, const Data::TypedVariant& key) override;
};
} // namespace App
