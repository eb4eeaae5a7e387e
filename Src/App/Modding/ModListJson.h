#pragma once
// The mod list JSON: a configuration's list of mod records as the text that network lobbies
// and scripts exchange, {"mods": [{"modid", "version", "title", "subscriptionid"}...]}.
#include <string>
#include <vector>

namespace Data
{
class TypedVariant;
class TypedVariantMap;
} // namespace Data

// A mod record read from JSON: mod id, version, name (rendered in the current language) and
// subscription id (decimal text, empty when none).
struct ModRecord
{
    std::string modId;
    std::string version;
    std::string name;
    std::string subscriptionId;
};

namespace ModListJson
{
// The list under key (read by the configuration's number rule) as pretty-printed JSON.
// Elements that are not records or have no mod id are left out; never fails.
void Write(std::string& out, const Data::TypedVariantMap& map, const Data::TypedVariant& key);
// The records of a mod list text. The text comes from peers and scripts: anything that is not
// such a list gives an empty vector, and elements without string "modid", "version" and
// "title" are skipped.
std::vector<ModRecord> Read(const std::string& text);
} // namespace ModListJson
