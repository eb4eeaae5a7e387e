/*
 * Answers text lookups from the LocalizedText table of the framework's database, keyed by mod row
 * id, tag and, in some calls, locale. The single-value lookups go through QueryFirst, which
 * prepares, binds, steps and releases one statement per call; MakeLocalizedBundle runs its own
 * statement because it needs two columns. Initialize has to store the framework first, since
 * without it the database lookups return false. A lookup that fails leaves the caller's text as it
 * was.
 */
#include "App/Modding/ModdingLocalizedTextService.h"

#include "Database/Database.h"
#include "Localization/Localization.h"

#include <cstring>

#include "rapidjson/stringbuffer.h"
#include "rapidjson/writer.h"

namespace App
{
namespace
{
// The text as one JSON string, quotes included.
std::string JsonString(const char* text, size_t length)
{
    // The writer supplies the quotes and escapes, so a tag holding a quote or a backslash cannot
    // break the bundle it is pasted into.
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.String(text, static_cast<rapidjson::SizeType>(length));
    return std::string(buffer.GetString(), buffer.GetSize());
}

std::string JsonString(const std::string& text)
{
    return JsonString(text.data(), text.size());
}
} // namespace

bool ModdingLocalizedTextService::Initialize(Modding::IFramework* framework)
{
    m_framework = framework;
    return true;
}

bool ModdingLocalizedTextService::GetCurrentLanguage(std::string& language)
{
    language = Localization::GetLanguage();
    if (language.empty())
        language = "en_US";
    return true;
}

bool ModdingLocalizedTextService::QueryFirst(const char* sql, uint32_t modRowId, const char* first, const char* second,
                                             std::string* out)
{
    // Parameters are positional: 1 is the mod row id, 2 is first, 3 is second. A null text is not
    // bound, so the SQL must have exactly as many placeholders as values given.
    Database::IDatabaseConnection1* db = m_framework ? m_framework->GetDatabase() : nullptr;
    if (!db)
        return false;
    Database::DatabaseQuery* query = db->Prepare(sql, -1);
    if (!query)
        return false;
    // The chain stops at the first failure, so a failed bind is reported just like a missing row.
    bool found = query->BindInt64(1, modRowId) && (!first || query->BindText(2, first)) &&
                 (!second || query->BindText(3, second)) && query->Step();
    if (found && out)
    {
        // Copied before the query is reset and released, because the pointer came from the query.
        // A NULL column gives an empty text and still counts as found.
        const char* text = query->GetColumnText(0);
        *out = text ? text : "";
    }
    query->Reset();
    query->Release();
    return found;
}

bool ModdingLocalizedTextService::MakeLocalizedBundle(uint32_t modRowId, std::string& text)
{
    if (text.empty() || modRowId == 0)
        return false;
    Database::IDatabaseConnection1* db = m_framework ? m_framework->GetDatabase() : nullptr;
    if (!db)
        return false;
    // Tag LOC_A with the row en_US / Hi becomes {"LOC_A":[{"locale":"en_US", "text":"Hi"}]}; if
    // the statement cannot be prepared the result is {"LOC_A":[]}, still with true.
    std::string bundle = "{" + JsonString(text) + ":[";
    if (Database::DatabaseQuery* query =
            db->Prepare("select Locale, Text from LocalizedText where ModRowId = ? and Tag = ?"))
    {
        if (query->BindInt64(1, modRowId) && query->BindText(2, text.c_str()) && query->Step())
        {
            const char* locale = query->GetColumnText(0);
            const char* value = query->GetColumnText(1);
            // Only the first row counts.
            if (locale && *locale && value && *value)
                bundle += "{\"locale\":" + JsonString(locale, std::strlen(locale)) +
                          ", \"text\":" + JsonString(value, std::strlen(value)) + "}";
        }
        query->Reset();
        query->Release();
    }
    bundle += "]}";
    // Replaced only now, since text was the tag bound to the query above.
    text = std::move(bundle);
    return true;
}

bool ModdingLocalizedTextService::HasLocalizedText(uint32_t modRowId, const char* locale, const char* tag)
{
    return locale && tag &&
           QueryFirst("select 1 from LocalizedText where ModRowId = ? and Locale = ? and Tag = ?", modRowId, locale,
                      tag, nullptr);
}

bool ModdingLocalizedTextService::HasLocalizedTextAnyLocale(uint32_t modRowId, const char* tag)
{
    return tag &&
           QueryFirst("select 1 from LocalizedText where ModRowId = ? and Tag = ?", modRowId, tag, nullptr, nullptr);
}

bool ModdingLocalizedTextService::GetLocalizedText(uint32_t modRowId, const char* locale, const char* tag,
                                                   std::string& text)
{
    if (!locale || !tag)
        return false;
    // Read into a local so that text changes only when a row came.
    std::string found;
    if (!QueryFirst("select Text from LocalizedText where ModRowId = ? and Locale = ? and Tag = ?", modRowId, locale,
                    tag, &found))
        return false;
    text = std::move(found);
    return true;
}

bool ModdingLocalizedTextService::GetLocalizedTextCurrentLanguage(uint32_t modRowId, const char* tag, std::string& text)
{
    if (!tag)
        return false;
    // The current language is tried first; failing that, a row of any locale with the same tag is
    // accepted.
    std::string language;
    GetCurrentLanguage(language);
    if (GetLocalizedText(modRowId, language.c_str(), tag, text))
        return true;
    std::string found;
    if (!QueryFirst("select Text from LocalizedText where ModRowId = ? and Tag = ?", modRowId, tag, nullptr, &found))
        return false;
    text = std::move(found);
    return true;
}

bool ModdingLocalizedTextService::TranslateForLocale(uint32_t modRowId, const char* tag, std::string& text)
{
    // On entry text holds the locale, on success the translation. The copy keeps the locale intact
    // while text is being written.
    const std::string locale = text;
    return GetLocalizedText(modRowId, locale.c_str(), tag, text);
}

bool ModdingLocalizedTextService::TranslateTag(uint32_t modRowId, std::string& text)
{
    // Here text enters as the tag itself; a tag without a row stays in place as the visible text.
    const std::string tag = text;
    return GetLocalizedTextCurrentLanguage(modRowId, tag.c_str(), text);
}
} // namespace App
