/*
 * Maps colour key name hashes to texture handles and lists the known names on the debug console.
 * Setup registers the library and the console listener, while the consumer is registered with the
 * art manager separately. When art is configured, the consumer gathers the library's entries,
 * updates its table and replaces its list of names. Texture lookups go to the table without taking
 * the consumer's mutex, which guards only the names. One consumer instance, made on first use,
 * holds all of this state.
 */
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

#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace ColorKeys
{
// Blocks are allocated as the table grows; deleting the null slots of unused ones does nothing.
ColorKeyTable::~ColorKeyTable()
{
    for (std::atomic<Record*>& block : m_Blocks)
        delete[] block.load();
}

// Records are updated in place or appended, never moved, so a reader's position stays valid. Calls
// must not overlap: the count and the blocks are changed without a lock.
void ColorKeyTable::Update(const std::vector<LoadedKey>& entries)
{
    std::unordered_set<uint32_t> seen;
    uint32_t count = m_Count.load(std::memory_order_relaxed);
    std::unordered_map<uint32_t, Record*> known;
    for (uint32_t i = 0; i < count; ++i)
    {
        // A flat index splits into block and slot: index kBlockRecords is slot 0 of block 1.
        Record& record = m_Blocks[i / kBlockRecords].load(std::memory_order_relaxed)[i % kBlockRecords];
        known.try_emplace(record.nameHash, &record);
    }
    for (const LoadedKey& entry : entries)
    {
        // Of two entries of one name in one load the first serves the one record.
        if (!seen.insert(entry.nameHash).second)
            continue;
        // A reload: the name keeps its record and takes the new entry's texture.
        if (const auto found = known.find(entry.nameHash); found != known.end())
        {
            found->second->texture.store(entry.texture, std::memory_order_relaxed);
            continue;
        }
        const uint32_t block = count / kBlockRecords;
        // A full table drops new names, but the loop goes on because later entries may still
        // update known ones.
        if (block >= kMaxBlocks)
            continue;
        if (m_Blocks[block].load(std::memory_order_relaxed) == nullptr)
            m_Blocks[block].store(new Record[kBlockRecords], std::memory_order_release);
        Record& record = m_Blocks[block].load(std::memory_order_relaxed)[count % kBlockRecords];
        // A plain write is enough, as no reader goes past the count, which does not cover this
        // record yet.
        record.nameHash = entry.nameHash;
        record.texture.store(entry.texture, std::memory_order_relaxed);
        known.emplace(record.nameHash, &record);
        // Published last, with release order: a reader that acquires the new count also sees the
        // block, hash and texture stored before it.
        m_Count.store(++count, std::memory_order_release);
    }
}

uint32_t ColorKeyTable::GetNameHash(uint32_t index) const
{
    if (index >= GetCount())
        return 0;
    return m_Blocks[index / kBlockRecords].load(std::memory_order_acquire)[index % kBlockRecords].nameHash;
}

// Returns true when the words were a command known here. The counts are tested before any word is
// read, so an empty line is fine. "help" must match in case, while "COLORKEY ListNames" works too;
// further words are ignored.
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
    // Names are passed as an argument, not as the format, so a percent sign in one prints as it
    // is.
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

// Joins the loader, the console and the texture lookup around one table.
class ColorKeyConsumer final : public IArtDefConsumer
{
public:
    // The set itself is not read: the call is the signal to collect the library's entries afresh.
    void Configure(AssetObjects::ArtDefSet&) override
    {
        std::vector<LoadedKey> loaded;
        for (const BLP::PackageLibrary::EntrySlot& slot : Slots())
        {
            const BLP::TextureEntry* texture = GetEntryTextureRecord(slot.reference);
            // An entry without a texture record is still listed, with handle 0. Slots has already
            // left out null references.
            loaded.push_back({slot.nameHash, slot.reference->m_pName,
                              texture ? static_cast<uint16_t>(texture->m_hGraphicsHandle) : uint16_t(0)});
        }
        m_Table.Update(loaded);
        // The lock covers only the list of names. They are copied into strings, so the console
        // never reads the entries' own memory.
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Names.clear();
        for (const LoadedKey& key : loaded)
            m_Names.emplace_back(key.name ? key.name : "");
    }

    void OnConsoleInput(const void* record)
    {
        if (record == nullptr)
            return;
        const auto* input = static_cast<const UIEvent::UIE_DebugConsoleInputData*>(record);
        // The length is bounded by the array, so text that fills it without a terminator is not
        // read past its end.
        const std::string text(input->m_szText, strnlen(input->m_szText, sizeof input->m_szText));
        std::vector<std::string> words;
        // Runs of spaces yield no empty words. In "  colorkey  listnames" the words start at 2 and
        // 12; the second has no space after it, so at becomes npos and the next search ends the
        // loop.
        for (size_t at = text.find_first_not_of(' '); at != std::string::npos; at = text.find_first_not_of(' ', at))
        {
            const size_t end = text.find(' ', at);
            words.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
            at = end;
        }
        // Collected only after words is complete, since growing that vector could move the strings
        // and leave the pointers dangling.
        std::vector<const char*> pointers;
        for (const std::string& word : words)
            pointers.push_back(word.c_str());
        // Copied under the lock and printed after it, so slow logging does not hold up Configure.
        std::vector<std::string> names;
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            names = m_Names;
        }
        RunConsoleCommand(pointers.data(), static_cast<uint32_t>(pointers.size()), names);
    }

    uint16_t GetTexture(uint32_t nameHash) const { return m_Table.GetTexture(nameHash); }
    void AddKeys(const std::vector<LoadedKey>& keys) { m_Table.Update(keys); }

    ColorKeyLibrary library;
    bool listening = false;

private:
    // Takes only slots with both a reference and a record; Configure relies on the reference being
    // there.
    std::vector<BLP::PackageLibrary::EntrySlot> Slots() const
    {
        std::vector<BLP::PackageLibrary::EntrySlot> slots;
        const auto& table = library.GetEntryTable();
        for (uint32_t i = 0; i < table.Size(); ++i)
            if (table[i].reference != nullptr && table[i].record != nullptr)
                slots.push_back(table[i]);
        return slots;
    }

    // Configure runs on a loader worker while the console lists the names.
    std::mutex m_Lock;
    ColorKeyTable m_Table;
    std::vector<std::string> m_Names;
};

ColorKeyConsumer& Consumer()
{
    static ColorKeyConsumer s_Consumer;
    return s_Consumer;
}

// Setup and shutdown both build the delegate here, so they name the same method and object.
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
    // The flag keeps a repeated setup from subscribing twice, which would print every answer
    // twice.
    if (!consumer.listening)
        Events::Subscribe<UIEvent::DebugConsoleInput>(ColorKeys::ConsoleListener());
    consumer.listening = true;
}

// Flattened: the lighting asks for its keys' textures every frame.
__attribute__((flatten)) uint16_t ColorKeySystem_GetTexture(uint32_t nameHash)
{
    return ColorKeys::Consumer().GetTexture(nameHash);
}

// Does nothing without an earlier setup. Clearing the flag lets a later setup subscribe again.
void ColorKeySystem_Shutdown()
{
    ColorKeys::ColorKeyConsumer& consumer = ColorKeys::Consumer();
    if (consumer.listening)
        Events::Unsubscribe<UIEvent::DebugConsoleInput>(ColorKeys::ConsoleListener());
    consumer.listening = false;
}

// Feeds the table directly and bypasses the list of names, so keys added this way can be looked up
// but are not printed by "listnames".
void ColorKeySystemTest::AddKeys(const std::vector<ColorKeys::LoadedKey>& keys)
{
    ColorKeys::Consumer().AddKeys(keys);
}
