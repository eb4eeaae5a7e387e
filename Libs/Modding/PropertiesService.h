#pragma once
// The "Name", "LoadOrder", "RuleSet", ... properties recorded for mods, components and settings.
#include "Modding/Interfaces.h"

namespace Modding
{
class PropertiesService : public IService
{
public:
    bool Initialize(IFramework* framework) override;
    bool Shutdown() override;
    // True and the value (empty for NULL) when the property is recorded.
    virtual bool GetModProperty(uint32_t modRowId, const char* name, std::string& value);
    virtual bool GetComponentProperty(uint32_t componentRowId, const char* name, std::string& value);
    virtual bool GetSettingProperty(uint32_t settingRowId, const char* name, std::string& value);

private:
    bool Read(uint32_t procedure, uint32_t rowId, const char* name, std::string& value);

    IFramework* m_framework = nullptr;
};
} // namespace Modding
