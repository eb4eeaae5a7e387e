#pragma once
// Mods stored in a mods database the way the loader stores them: through the "Modding_LoadMod"
// procedures (and "AddScannedFile"), so tests see the rows discovery would leave. Shared by the
// modding tests and by tests of code that lists mods.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Database
{
class IDatabaseConnection1;
}

namespace ModdingTests
{
using Pairs = std::vector<std::pair<std::string, std::string>>;

struct FixturePart // a component or a setting
{
    std::string id;
    std::string type;
    Pairs properties;
    std::vector<std::pair<std::string, int32_t>> files; // path (also listed by the mod), priority
};

struct FixtureMod
{
    std::string metadataPath; // the scanned file, e.g. "/tmp/x/Mods/One/One.modinfo"
    std::string modId;
    int32_t version = 1;
    bool enabled = false;
    // Default-initialised, so fixtures may name only the leading fields.
    Pairs properties = {};
    std::vector<std::string> files = {};
    std::vector<FixturePart> components = {};
    std::vector<FixturePart> settings = {};
    // tag, locale, text
    std::vector<std::vector<std::string>> localizedTexts = {};
};

struct StoredMod
{
    uint32_t modRowId = 0;
    std::vector<uint32_t> components;
    std::vector<uint32_t> settings;
};

// Stores the mod (its scanned file first); modRowId 0 when a step fails.
StoredMod StoreFixtureMod(Database::IDatabaseConnection1* mods, const FixtureMod& mod);
} // namespace ModdingTests
