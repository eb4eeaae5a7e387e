// Stand-in part of the sound-bank catalogue: the bank lists and which banks are loaded, with
// no sound engine behind them.
#include "Audio/SoundEvents.h"

#include "FileSystem/Catalog/CatalogManager.h"
#include "Platform/StandInTrace.h"
#include "Platform/Utf.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kGroupCount = 6;
constexpr const char* kSections[kGroupCount] = {"Global", "Menu", "InGame", "2D", "3D", "FMV"};
constexpr size_t kMaxLine = 2047;
// Counts the terminating zero, so a stored name has at most 127 UTF-16 units.
constexpr size_t kMaxName = 128;

struct Bank
{
    std::u16string name;
    bool loaded;
};

struct BankLists
{
    std::mutex lock;
    // Indexed in the order of kSections; within a group the entry read last comes first.
    std::array<std::vector<Bank>, kGroupCount> groups;
};

BankLists& Lists()
{
    static BankLists lists;
    return lists;
}

bool ValidGroup(int32_t group)
{
    return group >= 0 && group < kGroupCount;
}

// Tries the path the catalogue finds, then the given path as it stands; the first that opens wins.
// False when neither opens, with text untouched.
bool ReadWhole(const char16_t* file, std::string& text)
{
    char16_t found[256] = {};
    for (const char16_t* path :
         {FileSystem::CatalogManager::FindFile(file, found, 256) ? static_cast<const char16_t*>(found)
                                                                 : nullptr,
          file})
    {
        if (!path)
            continue;
        std::ifstream in(Platform::Utf16ToUtf8(path), std::ios::binary);
        if (!in)
            continue;
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return true;
    }
    return false;
}

void Trace(const std::string& what)
{
    Platform::StandInTrace::Record("AudioSoundbanks", what.c_str());
}
} // namespace

namespace AudioSoundbanks
{
bool ReadBankList(const char16_t* file, bool append, bool* globalOrMenu)
{
    if (!file)
        return false;
    BankLists& lists = Lists();
    std::lock_guard<std::mutex> guard(lists.lock);
    // The lists are cleared before the file is opened, so a failed read without append leaves
    // every group empty.
    if (!append)
        for (auto& group : lists.groups)
            group.clear();
    std::string text;
    if (!ReadWhole(file, text))
        return false;
    Trace("ReadBankList " + Platform::Utf16ToUtf8(file) + (append ? " append" : ""));
    // Comments become spaces up to the line feed (a carriage return before it too).
    for (size_t at = text.find(';'); at != std::string::npos; at = text.find(';', at))
        for (; at < text.size() && text[at] != '\n'; ++at)
            text[at] = ' ';
    int32_t section = -1; // before the first header: no group
    size_t at = 0;
    while (at < text.size())
    {
        const size_t end = std::min(text.find_first_of("\r\n", at), text.size());
        // Characters past 2047 are dropped, not carried into a next line, because the scan goes on
        // from the real line end.
        const std::string line = text.substr(at, std::min(end - at, kMaxLine));
        at = text.find_first_not_of("\r\n", end);
        if (at == std::string::npos)
            at = text.size();
        // Blanked comments start with a space and are skipped here; so is an indented name.
        if (line.empty() || line[0] == ' ')
            continue;
        if (line[0] == '[')
        {
            const size_t close = line.find(']');
            // For "[Menu]" close is 5 and the name is the 4 characters from index 1. Without a
            // closing bracket the rest of the line is the name.
            const std::string name =
                line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
            // An unknown header leaves -1, so the lines below it are ignored until a known header
            // comes.
            section = -1;
            for (int32_t g = 0; g < kGroupCount; ++g)
                if (name == kSections[g])
                    section = g;
            continue;
        }
        if (section < 0)
            continue;
        bool ok = false;
        std::u16string name = Platform::Utf8ToUtf16(line, &ok);
        // A name that does not convert or is too long still takes a place in the list, as
        // "unknown".
        if (!ok || name.size() >= kMaxName)
            name = u"unknown";
        auto& group = lists.groups[size_t(section)];
        // Inserting at the front reverses the file: lines A, B are listed as B, A, and appended
        // files come before earlier ones. Indices given to GetBank therefore shift with each read.
        group.insert(group.begin(), Bank{name, false});
        // Sections 0 and 1 are Global and Menu. The flag is only ever raised here, so the caller
        // must clear it first.
        if (globalOrMenu && section <= 1)
            *globalOrMenu = true;
    }
    return true;
}

// Marks a bank loaded when the catalogue finds its file; no bank data is read. Banks already
// marked are skipped, a missing one does not stop the rest, and a valid but empty group gives
// true.
bool LoadTextTable(int32_t group)
{
    if (!ValidGroup(group))
        return false;
    BankLists& lists = Lists();
    std::lock_guard<std::mutex> guard(lists.lock);
    bool all = true;
    for (Bank& bank : lists.groups[size_t(group)])
    {
        if (bank.loaded)
            continue;
        char16_t found[256] = {};
        bank.loaded = FileSystem::CatalogManager::FindFile(bank.name.c_str(), found, 256) != 0;
        Trace((bank.loaded ? "Loaded " : "Missing ") + Platform::Utf16ToUtf8(bank.name));
        all = all && bank.loaded;
    }
    return all;
}

uint32_t GetBankCount(int32_t group)
{
    if (!ValidGroup(group))
        return 0;
    BankLists& lists = Lists();
    std::lock_guard<std::mutex> guard(lists.lock);
    return uint32_t(lists.groups[size_t(group)].size());
}

bool GetBank(int32_t group, uint32_t index, BankEntry& entry)
{
    if (!ValidGroup(group))
        return false;
    BankLists& lists = Lists();
    std::lock_guard<std::mutex> guard(lists.lock);
    const auto& banks = lists.groups[size_t(group)];
    // The list may have changed since GetBankCount released the lock, so the index is checked
    // again here.
    if (index >= banks.size())
        return false;
    const std::u16string& name = banks[index].name;
    const size_t n = std::min(name.size(), kMaxName - 1);
    std::memcpy(entry.name, name.data(), n * sizeof(char16_t));
    entry.name[n] = 0;
    entry.loaded = banks[index].loaded;
    return true;
}

// Called by UnloadBankGroup (SoundEvents.cpp).
void MarkGroupUnloaded(int32_t group)
{
    if (!ValidGroup(group))
        return;
    BankLists& lists = Lists();
    std::lock_guard<std::mutex> guard(lists.lock);
    // The entries stay listed; only the marks go, so the next LoadTextTable looks every file up
    // again.
    for (Bank& bank : lists.groups[size_t(group)])
        bank.loaded = false;
}
} // namespace AudioSoundbanks
