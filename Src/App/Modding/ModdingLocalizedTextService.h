#pragma once
// Text lookups in the mods' localized texts, and the bundles the string dictionary reads.
#include "Modding/Interfaces.h"

namespace App
{
class ModdingLocalizedTextService final : public Modding::LocalizationService
{
public:
    bool Initialize(Modding::IFramework* framework) override;
    bool Shutdown() override { return true; }
    // The language the localization layer was started in; "en_US" before it starts.
    bool GetCurrentLanguage(std::string& language) override;
    // Replaces a tag by {"TAG":[{"locale":"..", "text":".."}]} (an empty array without a row);
    // every string is JSON-escaped.
    bool MakeLocalizedBundle(uint32_t modRowId, std::string& text) override;
    bool HasLocalizedText(uint32_t modRowId, const char* locale, const char* tag) override;
    bool HasLocalizedTextAnyLocale(uint32_t modRowId, const char* tag) override;
    bool GetLocalizedText(uint32_t modRowId, const char* locale, const char* tag, std::string& text) override;
    bool GetLocalizedTextCurrentLanguage(uint32_t modRowId, const char* tag, std::string& text) override;
    bool TranslateForLocale(uint32_t modRowId, const char* tag, std::string& text) override;
    bool TranslateTag(uint32_t modRowId, std::string& text) override;

private:
    // Runs a query bound with the mod row id and up to two texts; the first column of its first
    // row into out (when given). True when a row came.
    bool QueryFirst(const char* sql, uint32_t modRowId, const char* first, const char* second, std::string* out);

    Modding::IFramework* m_framework = nullptr;
};
} // namespace App
