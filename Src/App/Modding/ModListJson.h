#pragma once
// Stand-in for the mod list JSON, replaced by the workshop and mod-record issue: Write gives
// an empty text and logs that the form is not available yet.
#include <string>

namespace Data
{
class TypedVariant;
class TypedVariantMap;
} // namespace Data

namespace ModListJson
{
void Write(std::string& out, const Data::TypedVariantMap& map, const Data::TypedVariant& key);
} // namespace ModListJson
