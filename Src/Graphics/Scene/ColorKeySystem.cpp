#include "Graphics/Scene/ColorKeySystem.h"

#include "BLP/Loader/PackageRecord.h"
#include "BLP/Package/ResourceEntries.h"
#include "Events/Events_Base.h"
#include "Graphics/ArtDefs/ArtDefManager.h"
#include "Graphics/ArtDefs/AssetLibrary.h"
#include "Graphics/ArtDefs/AssetLibraryRegistry.h"
#include "Graphics/ArtDefs/NamedObjectRegistry.h"
#include "Graphics/ArtDefs/PackageResources.h"
#include "Graphics/Libraries/LeaderScreenLibraries.h"
#include "KilnUI/Events/UIEventPayloads.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Managers/UILog.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace ColorKeys
{
void ColorKeyTable::Update(const std::vector<LoadedKey>& entries)
{
    std::vector<uint32_t> seen;
    for (const LoadedKey& entry : entries)
    {
        // Of two entries of one name in one load the first serves the one record.
        if (std::find(seen.begin(), seen.end(), entry.nameHash) != seen.end())
            continue;
        seen.push_back(entry.nameHash);
        bool known = false;
        for (Record& record : m_Records)
            if (record.nameHash == entry.nameHash)
            {
                // A reload: the name keeps its record and takes the new entry's texture.
                record.texture = entry.texture;
                known = true;
                break;
            }
        if (!known)
            m_Records.push_back({entry.texture, entry.nameHash});
    }
}

uint16_t ColorKeyTable::GetTexture(uint32_t nameHash) const
{
    for (const Record& record : m_Records)
        if (record.nameHash == nameHash)
            return record.texture;
    return kNoColorKeyTexture;
}

bool RunConsoleCommand(const char* const* words, uint32_t count, const std::vector<std::string>& names)
{
    static constexpr const char* kRule = "----------------------------------------------------------------------";
    if (count >= 1 && std::strcmp(words[0], "help") == 0)
    {
        KilnUI::UILogF(nullptr, "%s", kRule);
        KilnUI::UILogF(nullptr, "%s", "ColorKeySystem CONSOLE COMMANDS");
        KilnUI::UILogF(nullptr, "%s", kRule);
        KilnUI::UILogF(nullptr, "%s", "     colorkey listnames  -- print names of all colorkeys known to the system");
        return true;
    }
    if (count < 2 || strcasecmp(words[0], "colorkey") != 0 || strcasecmp(words[1], "listnames") != 0)
        return false;
    for (const std::string& name : names)
        KilnUI::UILogF(nullptr, "%s", name.c_str());
    return true;
}

namespace
{
// The "ColorKey" entries; their textures are made as their packages load.
class ColorKeyLibrary final : public AssetLibrary
{
public:
    ColorKeyLibrary() : AssetLibrary("ColorKey") {}
    void LoadResources() override { LoadPackageResources(*this); }
    void BeforePackageUnload(BLP::PackageRecord* record) override
    {
        if (record != nullptr && record->m_pHeaderObject != nullptr)
            ReleaseAllPackageResources(*record->m_pHeaderObject);
    }
};

class ColorKeyConsumer final : public IArtDefConsumer
{
public:
    void Configure(AssetObjects::ArtDefSet&) override
    {
        std::vector<LoadedKey> loaded;
        for (const BLP::PackageLibrary::EntrySlot& slot : Slots())
        {
            const BLP::TextureEntry* texture = GetEntryTextureRecord(slot.reference);
            loaded.push_back({slot.nameHash, slot.reference->m_pName,
                              texture ? static_cast<uint16_t>(texture->m_hGraphicsHandle) : uint16_t(0)});
        }
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Table.Update(loaded);
        m_Names.clear();
        for (const LoadedKey& key : loaded)
            m_Names.emplace_back(key.name ? key.name : "");
    }

    void OnConsoleInput(const void* record)
    {
        if (record == nullptr)
            return;
        const auto* input = static_cast<const UIEvent::UIE_DebugConsoleInputData*>(record);
        const std::string text(input->m_szText, strnlen(input->m_szText, sizeof input->m_szText));
        std::vector<std::string> words;
        for (size_t at = text.find_first_not_of(' '); at != std::string::npos; at = text.find_first_not_of(' ', at))
        {
            const size_t end = text.find(' ', at);
            words.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
            at = end;
        }
        std::vector<const char*> pointers;
        for (const std::string& word : words)
            pointers.push_back(word.c_str());
        std::vector<std::string> names;
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            names = m_Names;
        }
        RunConsoleCommand(pointers.data(), static_cast<uint32_t>(pointers.size()), names);
    }

    uint16_t GetTexture(uint32_t nameHash)
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_Table.GetTexture(nameHash);
    }

    ColorKeyLibrary library;
    bool listening = false;

private:
    std::vector<BLP::PackageLibrary::EntrySlot> Slots() const
    {
        std::vector<BLP::PackageLibrary::EntrySlot> slots;
        const auto& table = library.GetEntryTable();
        for (uint32_t i = 0; i < table.Size(); ++i)
            if (table[i].reference != nullptr && table[i].record != nullptr)
                slots.push_back(table[i]);
        return slots;
    }

    // Configure runs on a loader worker while the world view looks keys up.
    std::mutex m_Lock;
    ColorKeyTable m_Table;
    std::vector<std::string> m_Names;
};

ColorKeyConsumer& Consumer()
{
    static ColorKeyConsumer s_Consumer;
    return s_Consumer;
}

Events::ListenerDelegate ConsoleListener()
{
    return Events::ListenerDelegate::Bind<&ColorKeyConsumer::OnConsoleInput>(&Consumer());
}
} // namespace
} // namespace ColorKeys

void ColorKeySystem_RegisterConsumer(ArtDefManager& manager)
{
    manager.RegisterConsumer("ColorKeys", &ColorKeys::Consumer(), 1);
}

void ColorKeySystem_Setup()
{
    ColorKeys::ColorKeyConsumer& consumer = ColorKeys::Consumer();
    AssetLibraryRegistry::Get().RegisterLibrary("ColorKey", &consumer.library);
    NamedObjectRegistry::Get().Register("ColorKey", &consumer.library);
    if (!consumer.listening)
        Events::Subscribe<UIEvent::DebugConsoleInput>(ColorKeys::ConsoleListener());
    consumer.listening = true;
}

uint16_t ColorKeySystem_GetTexture(uint32_t nameHash)
{
    return ColorKeys::Consumer().GetTexture(nameHash);
}

void ColorKeySystem_Shutdown()
{
    ColorKeys::ColorKeyConsumer& consumer = ColorKeys::Consumer();
    if (consumer.listening)
        Events::Unsubscribe<UIEvent::DebugConsoleInput>(ColorKeys::ConsoleListener());
    consumer.listening = false;
}
