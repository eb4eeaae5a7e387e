/*
 * Keeps the catalogue of sound banks, listed by group in an ini file, and of event names and ids,
 * read from an XML file, and loads and unloads banks through the audio layer. Start brings up the
 * layer, reads the bank list, loads the init bank and the global group, reads the events and then
 * raises the ready flag. The remaining groups are loaded by calls to LoadTextTable. Stop undoes
 * this in reverse and shuts the layer down last. All functions share one static state.
 */
#include "App/Audio/AudioSoundbanks.h"

#include "Audio/LLAudio.h"
#include "FileSystem/Catalog/CatalogManager.h"
#include "Platform/Allocator.h"
#include "Platform/File.h"
#include "Platform/MemoryBuffer.h"
#include "Platform/TextHash.h"
#include "Platform/Utf.h"
#include "Platform/WholeFile.h"
#include "SoundEngine/SoundEngine.h"
#include "XMLSerialization/Attribute.h"
#include "XMLSerialization/Document.h"
#include "XMLSerialization/Element.h"

#include <atomic>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace
{
constexpr uint32_t kPathChars = 256;
constexpr size_t kMaxLineChars = 2047;
// Counts the terminator, so the longest name kept has 127 UTF-16 units.
constexpr size_t kMaxBankNameChars = 128;
constexpr size_t kMaxEventNameChars = 511;
constexpr int32_t kAllPlugins[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, LLAudio::kPluginListEnd};
// The position is the group number. Stop's unload order and the Global-or-Menu test in AddBankLine
// rely on Global being 0 and Menu 1.
constexpr const char* kGroupSections[AudioSoundbanks::kGroupCount] = {"Global", "Menu", "InGame", "2D", "3D", "FMV"};

struct BankEntry
{
    // kNoId means not loaded. Loading skips entries that have an id and unloading skips those
    // without, so repeating either call is harmless.
    uint32_t bankId;
    std::u16string name;
};

struct EventRecord
{
    uint32_t eventId;
    uint32_t nameHash;
    std::string name;
};

struct CatalogueState
{
    std::atomic<bool> ready{false};
    // Held outside the groups, so unloading a group, even the global one, leaves the init bank in
    // place until Stop.
    uint32_t initBankId = AudioSoundbanks::kNoId;
    // Deques: each new line goes in front.
    std::deque<BankEntry> groups[AudioSoundbanks::kGroupCount];
    std::vector<EventRecord> events;
};

CatalogueState& State()
{
    static CatalogueState state;
    return state;
}

// The catalogue's own steps in the engine's journal: a run without sound content shows what it
// looked for.
void Note(const char* call, std::initializer_list<uint64_t> ids, const char16_t* name)
{
    SoundEngine::JournalNote(call, ids, name != nullptr ? Platform::Utf16ToUtf8(name).c_str() : "");
}

void NoteGroup(const char* call, uint32_t group, bool result)
{
    SoundEngine::JournalNote(call, {group, result ? 1u : 0u}, kGroupSections[group]);
}

// Also handed to LLAudio::Init as its file lookup, so the signature has to fit that callback.
bool FindPath(const char16_t* name, char16_t* out, uint32_t capacity)
{
    return FileSystem::CatalogManager::FindFile(name, out, capacity) != 0;
}

// Compares hashes, since the parser keeps just the hash of the current section. Unknown sections
// give -1, and AddBankLine drops their lines.
int32_t GroupOfSection(uint32_t sectionHash)
{
    for (uint32_t group = 0; group < AudioSoundbanks::kGroupCount; ++group)
        if (Platform::HashString(kGroupSections[group]) == sectionHash)
            return static_cast<int32_t>(group);
    return -1;
}

// Replaces each ';' and the rest of its line (a carriage return before the line feed too)
// with spaces.
void BlankComments(std::string& text)
{
    bool inComment = false;
    for (char& c : text)
    {
        // The line feed itself is kept, so blanking never joins two lines, and a line that was all
        // comment now starts with a space, which the parser skips.
        if (c == '\n')
            inComment = false;
        else if (c == ';')
            inComment = true;
        if (inComment)
            c = ' ';
    }
}

void AddBankLine(std::string_view line, uint32_t sectionHash, bool* globalOrMenu)
{
    const int32_t group = GroupOfSection(sectionHash);
    if (group < 0)
        return;
    bool ok = false;
    std::u16string name = Platform::Utf8ToUtf16(line, &ok);
    if (!ok || name.size() + 1 > kMaxBankNameChars)
        name = u"unknown";
    // Going in front reverses the file order: the last line read is entry 0 and is loaded first.
    State().groups[group].push_front({AudioSoundbanks::kNoId, std::move(name)});
    // The flag is raised but never lowered here, so the caller has to clear it before reading a
    // list.
    if (globalOrMenu != nullptr && group <= 1)
        *globalOrMenu = true;
}

bool ReadAttribute(const XML::Element& element, const char* name, std::string& out)
{
    XMLSerialization::Attribute attribute;
    const char* text = nullptr;
    uint32_t length = 0;
    if (!element.FindAttribute(attribute, name) || !attribute.GetValue(text, length) || text == nullptr)
        return false;
    // Copied by length, so the text needs no terminator. An attribute that is present but empty
    // counts as found, which is why ReadEvent tests the id for emptiness itself.
    out.assign(text, length);
    return true;
}

void ReadEvent(const XML::Element& event)
{
    std::string idText;
    std::string name;
    // An event without either attribute cannot be posted by name: skipped.
    if (!ReadAttribute(event, "Id", idText) || !ReadAttribute(event, "Name", name) || idText.empty())
        return;
    uint64_t id = 0;
    for (char c : idText)
    {
        // Testing before each multiplication keeps id small enough for 64 bits. The last digit can
        // still push it over: 4294967296 passes the loop and is refused by the check after it.
        if (c < '0' || c > '9' || id > 0xFFFFFFFFull)
            return;
        id = id * 10 + uint64_t(c - '0');
    }
    if (id > 0xFFFFFFFFull)
        return;
    // Cut before hashing, so the stored hash belongs to the shortened name.
    if (name.size() > kMaxEventNameChars)
        name.resize(kMaxEventNameChars);
    State().events.push_back({static_cast<uint32_t>(id), Platform::HashStringN(name.data(), name.size()), name});
}
} // namespace

namespace AudioSoundbanks
{
bool Start()
{
    CatalogueState& state = State();
    const bool started = LLAudio::Init(0xA00000, 0x400000, kAllPlugins, FindPath);
    // Stays false until the tables and first banks are in place, so RenderAudio and others that
    // test the flag do nothing in the meantime.
    state.ready = false;
    if (!started)
        return false;
    ReadBankList(u"Banks.ini", false, nullptr);
    // The init bank goes in before the others because it holds the project-wide settings the sound
    // engine needs for them.
    state.initBankId = LoadBank(u"Init.bnk");
    LoadTextTable(kGroupGlobal);
    ReadSoundbanksInfo();
    // Reached even if a bank or list was not found: a true result means the audio layer started,
    // not that content was loaded.
    state.ready = true;
    return true;
}

void Stop()
{
    CatalogueState& state = State();
    if (!state.ready)
        return;
    state.events.clear();
    // Lowered before the banks go, so RenderAudio no longer renders while they are being unloaded.
    state.ready = false;
    // The global group goes last and the init bank after it, the reverse of the loading order.
    for (uint32_t group : {1u, 2u, 3u, 4u, 5u, 0u})
        UnloadBankGroup(group);
    if (state.initBankId != kNoId)
        LLAudio::UnloadBank(state.initBankId);
    state.initBankId = kNoId;
    for (auto& group : state.groups)
        group.clear();
    LLAudio::Term();
}

bool IsReady()
{
    return State().ready;
}

// Tries each entry that has no id yet, so a later call retries the ones that failed. One failure
// makes the result false but does not stop the rest; an empty group gives true.
bool LoadTextTable(uint32_t group)
{
    if (group >= kGroupCount)
        return false;
    bool all = true;
    for (BankEntry& entry : State().groups[group])
    {
        if (entry.bankId != kNoId)
            continue;
        char16_t path[kPathChars];
        if (FindPath(entry.name.c_str(), path, kPathChars))
            entry.bankId = LLAudio::LoadBankFromFile(path);
        if (entry.bankId == kNoId)
            all = false;
    }
    NoteGroup("AudioSoundbanks::LoadTextTable", group, all);
    return all;
}

bool UnloadBankGroup(uint32_t group)
{
    if (group >= kGroupCount)
        return false;
    for (BankEntry& entry : State().groups[group])
    {
        if (entry.bankId == kNoId)
            continue;
        LLAudio::UnloadBank(entry.bankId);
        entry.bankId = kNoId;
    }
    NoteGroup("AudioSoundbanks::UnloadBankGroup", group, true);
    return true;
}

void ReloadGlobalBanks()
{
    if (!State().ready)
        return;
    // Unloading first is what forces a real reload, since LoadTextTable passes over entries that
    // still have an id.
    UnloadBankGroup(kGroupGlobal);
    ReadSoundbanksInfo();
    LoadTextTable(kGroupGlobal);
}

// Fills the groups from "[Section]" headers and the bank names below them. Without append the old
// lists are dropped even when the file then cannot be read. The catalogue path is tried first,
// then the name as given.
bool ReadBankList(const char16_t* fileName, bool append, bool* globalOrMenu)
{
    CatalogueState& state = State();
    if (!append)
        for (auto& group : state.groups)
            group.clear(); // banks still loaded stay loaded until the layer shuts down
    if (fileName == nullptr)
        return false;
    Platform::MemoryBuffer buffer(Platform::GetDefaultAllocator(), 0);
    char16_t path[kPathChars];
    const bool found =
        FindPath(fileName, path, kPathChars) && Platform::ReadCompleteFile(path, buffer) == Platform::IO_OK;
    if (!found)
    {
        buffer.SetSize(0);
        if (Platform::ReadCompleteFile(fileName, buffer) != Platform::IO_OK)
        {
            Note("AudioSoundbanks::ReadBankList", {0}, fileName);
            return false;
        }
    }
    Note("AudioSoundbanks::ReadBankList", {1}, fileName);
    std::string text(reinterpret_cast<const char*>(buffer.Data()), static_cast<size_t>(buffer.Size()));
    // A zero byte inside the file ends the text, as it ends the C string it is read as.
    text.resize(std::strlen(text.c_str()));
    BlankComments(text);

    // Matches no group, so bank names ahead of the first header are ignored.
    uint32_t section = Platform::HashString("InvalidSection");
    size_t at = 0;
    while (at < text.size())
    {
        // Skipping line ends here also drops blank lines, so the line taken below has at least one
        // character and line[0] is valid.
        while (at < text.size() && (text[at] == '\n' || text[at] == '\r'))
            ++at;
        if (at >= text.size())
            break;
        const size_t end = text.find_first_of("\r\n", at);
        std::string_view line(text.data() + at, (end == std::string::npos ? text.size() : end) - at);
        at = end == std::string::npos ? text.size() : end;
        if (line.size() > kMaxLineChars)
            line = line.substr(0, kMaxLineChars);
        if (line[0] == '[')
        {
            // For "[Menu]" the bracket is at 5 and the four characters from 1 are taken. Without a
            // closing bracket the rest of the line is the name.
            const size_t close = line.find(']');
            const std::string name(
                line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
            section = Platform::HashString(name.c_str());
        }
        else if (line[0] != ' ')
            AddBankLine(line, section, globalOrMenu);
    }
    return true;
}

void ReadSoundbanksInfo()
{
    CatalogueState& state = State();
    // Cleared before the file is looked for, so a missing or unreadable file leaves no events
    // rather than old ones.
    state.events.clear();
    char16_t path[kPathChars];
    if (!FindPath(u"SoundbanksInfo.xml", path, kPathChars))
        return;
    XMLSerialization::Document document;
    XML::Element root;
    if (!document.LoadFile(path) || !document.GetRootElement(root))
        return;
    XML::Element banks;
    XML::Element bank;
    if (!root.FindChild(banks, "SoundBanks") || !banks.FindChild(bank, "SoundBank"))
        return;
    // The step moves bank to its next sibling in place, and it also runs after continue, so a bank
    // without events does not end the walk.
    for (bool more = true; more; more = bank.GetNextSibling(bank))
    {
        XML::Element included;
        XML::Element event;
        if (!bank.FindChild(included, "IncludedEvents") || !included.FindChild(event, "Event"))
            continue;
        for (bool moreEvents = true; moreEvents; moreEvents = event.GetNextSibling(event))
            ReadEvent(event);
    }
}

// Loads a single bank outside the groups: the caller keeps the id and unloads it. A null name or a
// file not found gives kNoId, and the attempt is noted either way.
uint32_t LoadBank(const char16_t* bankFileName)
{
    char16_t path[kPathChars];
    const uint32_t bankId =
        bankFileName != nullptr && FindPath(bankFileName, path, kPathChars) ? LLAudio::LoadBankFromFile(path) : kNoId;
    Note("AudioSoundbanks::LoadBank", {bankId}, bankFileName);
    return bankId;
}

// Looks up an event id by the hash of its name. The scan is linear and the first match wins if a
// name is listed under several banks; kNoId means no such event.
uint32_t FindSwitchFlags(uint32_t nameHash)
{
    for (const EventRecord& record : State().events)
        if (record.nameHash == nameHash)
            return record.eventId;
    return kNoId;
}

void RenderAudio()
{
    if (State().ready && LLAudio::IsOn())
        AK::SoundEngine::RenderAudio();
}

uint32_t AcquireGameObject()
{
    return LLAudio::RegisterGameObject();
}

void ReleaseGameObject(uint32_t gameObject)
{
    LLAudio::UnregisterGameObject(gameObject);
}

void SetGameObjectPosition(uint32_t gameObject, const ZhqVector3& position)
{
    LLAudio::SetPosition(gameObject, position);
}

uint32_t GetBankCount(uint32_t group)
{
    return group < kGroupCount ? static_cast<uint32_t>(State().groups[group].size()) : 0;
}

bool GetBank(uint32_t group, uint32_t index, std::u16string& name, uint32_t& bankId)
{
    // The index follows the list's order, newest line first, so it shifts whenever a line is added
    // to the group.
    if (group >= kGroupCount || index >= State().groups[group].size())
        return false;
    name = State().groups[group][index].name;
    bankId = State().groups[group][index].bankId;
    return true;
}

uint32_t GetInitBankId()
{
    return State().initBankId;
}
} // namespace AudioSoundbanks
