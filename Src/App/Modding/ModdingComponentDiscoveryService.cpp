/*
 * Selects the components of a set of mods that fit the current ruleset and sorts them by load
 * order. The framework given to Initialize supplies the components and their properties. The
 * ruleset is read anew on each discovery, from the game configuration and, in the world builder,
 * from the temporary map database.
 */
#include "App/Modding/ModdingComponentDiscoveryService.h"

#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Saves/GameCore_Serializer_LocalStorage.h"
#include "Database/Database.h"
#include "Database/DatabaseLogger.h"
#include "Modding/LoadOrder.h"
#include "Modding/PropertiesService.h"
#include "Platform/FileOps.h"
#include "Platform/Utf.h"

namespace App
{
namespace
{
// The ruleset recorded in the world builder's temporary map, when it can be read.
bool ReadWorldBuilderRuleset(std::string& ruleset)
{
    const std::u16string path = GameCoreSerializer::GetTempFilePath(u"WorldBuilderTemp.db");
    if (path.empty() || !Platform::FileExists(path.c_str()))
        return false;
    // The file comes from a map being edited, possibly from outside: the read-only content
    // connection never writes and does not trust its schema.
    std::string name = Platform::Utf16ToUtf8(path);
    // A name that does not start with '/' gets "./" in front, so "WorldBuilderTemp.db" becomes
    // "./WorldBuilderTemp.db".
    if (name.empty() || name[0] != '/')
        name = "./" + name;
    Database::IDatabaseConnection1* map =
        Database::CreateConnection(name.c_str(), Database::kReadOnly, new DatabaseLogger("WorldBuilder"));
    if (!map)
        return false;
    bool found = false;
    if (Database::DatabaseQuery* query = map->Prepare("SELECT Value from MapAttributes where Name = 'Ruleset' LIMIT 1"))
    {
        if (query->Step())
        {
            if (const char* text = query->GetColumnText(0))
            {
                // Copied before the query is reset and released, because the column text belongs
                // to the query.
                ruleset = text;
                found = true;
            }
        }
        // The query goes before the connection it was prepared on.
        query->Reset();
        query->Release();
    }
    map->Release();
    return found;
}
} // namespace

bool ModdingComponentDiscoveryService::Initialize(Modding::IFramework* framework)
{
    m_framework = framework;
    return true;
}

std::string ModdingComponentDiscoveryService::GetCurrentRuleset()
{
    std::string ruleset;
    GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    if (!configuration)
        return ruleset;
    if (const char* text = configuration->GetRuleset())
        ruleset = text;
    // The map's value replaces the configuration's. When the map cannot be read, the string is
    // left untouched and the configuration's ruleset stands.
    if (configuration->IsWorldBuilder())
        ReadWorldBuilderRuleset(ruleset);
    return ruleset;
}

bool ModdingComponentDiscoveryService::DiscoverComponents(const Modding::RowIdList& mods,
                                                          Modding::RowIdList& components)
{
    // Without a framework the list stays as the caller passed it, and this still counts as
    // success.
    if (!m_framework)
        return true;
    Modding::RowIdList found;
    m_framework->ListComponents(mods, found);
    const std::string ruleset = GetCurrentRuleset();

    Modding::PropertiesService* properties = m_framework->GetPropertiesService();
    for (uint32_t component : found)
    {
        // Without a properties service nothing can be matched, so no component is added.
        if (!properties)
            break;
        std::string value;
        // A component without the "RuleSet" property fits every game; one that has it must match
        // exactly, including case.
        if (!properties->GetComponentProperty(component, "RuleSet", value) || value == ruleset)
            components.push_back(component);
    }
    // Sorts the whole output list, so entries the caller had already put there are ordered along
    // with the new ones.
    Modding::SortByLoadOrder(*m_framework, mods, components, Modding::LoadOrderKind::kComponents);
    return true;
}
} // namespace App
