/*
 * Turns a configuration's mod list into JSON text and such text back into records. Write copies
 * the title as it is stored, and only Read renders it, so the same text shows each reader the
 * names in that reader's own language. Write fills gaps with substitutes where it can, while Read
 * drops any element that lacks one of the required strings.
 */
#include "App/Modding/ModListJson.h"

#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/ConfigurationValue.h"
#include "App/Modding/ModdingMetaData.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "Localization/Localization.h"

#include "rapidjson/document.h"
#include "rapidjson/prettywriter.h"
#include "rapidjson/stringbuffer.h"

#include <cstring>

namespace
{
// Passing the allocator makes rapidjson copy the characters into the document, so the value does
// not depend on how long the source pointer lives. The text must not be null, since strlen reads
// it.
rapidjson::Value CopiedString(const char* text, rapidjson::Document::AllocatorType& allocator)
{
    rapidjson::Value value;
    value.SetString(text, static_cast<rapidjson::SizeType>(std::strlen(text)), allocator);
    return value;
}

// Uses the stored length instead of looking for a terminator, so a string with an escaped zero
// character inside keeps its full length.
std::string StringOf(const rapidjson::Value& value)
{
    return std::string(value.GetString(), value.GetStringLength());
}

// The member's string, or null when it is absent or of another kind.
const rapidjson::Value* StringMember(const rapidjson::Value& object, const char* name)
{
    const auto found = object.FindMember(name);
    if (found == object.MemberEnd() || !found->value.IsString())
        return nullptr;
    return &found->value;
}

// Tries the title as a bundle in the current language first and falls back to a plain lookup when
// that renders to nothing.
std::string RenderTitle(const std::string& title)
{
    const Localization::String bundle =
        Localization::LookupBundle(title.c_str(), title.size(), Localization::GetCurrentLanguageIndex());
    std::string rendered = bundle.toUTF8();
    if (rendered.empty())
        rendered = Localization::Lookup(title.c_str()).toUTF8();
    return rendered;
}
} // namespace

namespace ModListJson
{
void Write(std::string& out, const Data::TypedVariantMap& map, const Data::TypedVariant& key)
{
    const Data::TypedVariant& list = map.FindOrNone(ConfigurationKeys::ReadNumber(key));
    // The count bounds the loop below; with 0 the result is still a complete object with an empty
    // "mods" array.
    const uint32_t count = ConfigurationValue::ArrayCount(list);

    rapidjson::Document document;
    document.SetObject();
    auto& allocator = document.GetAllocator();
    rapidjson::Value mods(rapidjson::kArrayType);
    for (uint32_t i = 0; i < count; ++i)
    {
        const char* title = ConfigurationValue::ArrayElementString(list, i, ConfigKey::MOD_TITLE_KEY);
        const char* version = ConfigurationValue::ArrayElementString(list, i, ConfigKey::MOD_VERSION);
        const char* modId = ConfigurationValue::ArrayElementString(list, i, ConfigKey::MOD_ID);
        const char* subscriptionId = ConfigurationValue::ArrayElementString(list, i, ConfigKey::MOD_SUBSCRIPTION_ID);
        // The mod id is the one field without a substitute, so the element is skipped before a
        // record is started.
        if (!modId)
            continue;
        rapidjson::Value record(rapidjson::kObjectType);
        record.AddMember("modid", CopiedString(modId, allocator), allocator);
        // Records built here always carry a version; a damaged one writes an empty text so
        // readers still find a string.
        record.AddMember("version", CopiedString(version ? version : "", allocator), allocator);
        // A missing title becomes the mod id, which keeps the record acceptable to Read.
        record.AddMember("title", CopiedString(title ? title : modId, allocator), allocator);
        // The member is written either way. Without an id it is a JSON null, which StringMember
        // does not accept as a string, so Read leaves subscriptionId empty.
        if (subscriptionId)
            record.AddMember("subscriptionid", CopiedString(subscriptionId, allocator), allocator);
        else
            record.AddMember("subscriptionid", rapidjson::Value(), allocator);
        // PushBack moves the record into the array and leaves the local value null, so nothing may
        // be added to it afterwards.
        mods.PushBack(record, allocator);
    }
    document.AddMember("mods", mods, allocator);

    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    out.assign(buffer.GetString(), buffer.GetSize());
}

std::vector<ModRecord> Read(const std::string& text)
{
    std::vector<ModRecord> records;
    rapidjson::Document document;
    // The iterative parser keeps deeply nested input from using up the call stack, and the
    // encoding flag turns malformed UTF-8 into a parse error.
    document.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag>(text.data(), text.size());
    if (document.HasParseError() || !document.IsObject())
        return records;
    // FindMember may only be called on an object, which is why the root's kind is tested first.
    const auto mods = document.FindMember("mods");
    if (mods == document.MemberEnd() || !mods->value.IsArray())
        return records;
    for (const auto& element : mods->value.GetArray())
    {
        if (!element.IsObject())
            continue;
        const rapidjson::Value* modId = StringMember(element, "modid");
        const rapidjson::Value* version = StringMember(element, "version");
        const rapidjson::Value* title = StringMember(element, "title");
        // One unusable element costs only itself: of three elements with the second lacking
        // "version", the first and third are returned in their order.
        if (!modId || !version || !title)
            continue;
        ModRecord record;
        record.modId = StringOf(*modId);
        record.version = StringOf(*version);
        record.name = RenderTitle(StringOf(*title));
        if (const rapidjson::Value* subscriptionId = StringMember(element, "subscriptionid"))
            record.subscriptionId = StringOf(*subscriptionId);
        records.push_back(std::move(record));
    }
    return records;
}
} // namespace ModListJson
