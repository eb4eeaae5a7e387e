#pragma once
// The handlers that load a mod's SQL and XML files into one of the program's databases: the
// component handlers "UpdateDatabase" (gameplay) and "LocalizedText" (localization), the
// setting handlers "Custom" (configuration) and "LocalizedText". Each wraps one item in a
// save point of its own, so an item applies as a unit.
#include "Modding/Interfaces.h"

namespace Database
{
class IDatabaseConnection1;
}

namespace App
{
// What tells the four handlers apart.
struct DatabaseHandlerTraits
{
    const char* typeName;
    Database::IDatabaseConnection1* (*connection)(); // the application's database of the kind
    bool bySetting;                                  // owner, id and files are looked up by setting row id
    bool resultWithoutMod;                           // what an item without an owning mod reports
    const char* defaultSavepoint;
    const char* prefix;         // of the per-file messages
    bool logBeforeLookup;       // "Loading" before the file is looked for, with a warning when missing
    bool booleanConversion;     // of the XML loader
    bool repairOnFailedRelease; // validate, and report the item as failed
};

// Applies one item with the traits; shared by the four handlers.
bool ApplyDatabaseItem(const DatabaseHandlerTraits& traits, Modding::IFramework* framework,
                       Database::IDatabaseConnection1* connection, uint32_t rowId);

Modding::IComponentHandler* CreateUpdateDatabaseHandler();
Modding::IComponentHandler* CreateLocalizedTextHandler();
Modding::SettingHandler* CreateUpdateConfigurationDatabaseHandler();
Modding::SettingHandler* CreateLocalizedTextSettingHandler();
} // namespace App
