#include "App/GameCoreSupport/Configuration/LogFileSet.h"

#include "App/GameCoreSupport/Configuration/LogFile.h"
#include "App/GameCoreSupport/Context/ApplicationServices.h"
#include "AppHost/AppHost.h"
#include "GameCore/GameCore_Hash.h"
#include "Platform/Directories.h"
#include "Platform/WideString.h"

#include <cstring>
#include <mutex>
#include <string>

namespace
{
constexpr size_t kMaxHeader = 255;

std::mutex g_ProcessSetLock;
LogFileSet* g_pProcessSet = nullptr;
} // namespace

LogFileSet* LogFileSet::Get()
{
    std::lock_guard<std::mutex> guard(g_ProcessSetLock);
    if (!g_pProcessSet)
        g_pProcessSet = new LogFileSet(true);
    return g_pProcessSet;
}

LogFileSet* LogFileSet::Create()
{
    return new LogFileSet(false);
}

void LogFileSet::ResetForTests()
{
    std::lock_guard<std::mutex> guard(g_ProcessSetLock);
    delete g_pProcessSet;
    g_pProcessSet = nullptr;
}

LogFileSet::LogFileSet(bool processWide) : m_bProcessWide(processWide)
{
    // Without an application there is no documents folder, so no Logs folder either. The
    // documents folder comes cut to 259 characters: joined with "Logs" it no longer fits
    // and is refused, so a cut folder is never written to.
    // Nor is there one before the host has found the user's documents folder (the
    // application would then name a folder at the file-system root).
    const App::ApplicationServices* app = App::ApplicationServices::Get();
    if (!app || !app->GetMachine().documentsFolder[0])
        return;
    char16_t documents[FileSystem::PathBuffer::kCapacity];
    app->GetDocumentsFolder(documents, FileSystem::PathBuffer::kCapacity);
    if (!documents[0] || !m_LogsFolder.Assign(documents) || !m_LogsFolder.Append(u"Logs"))
    {
        m_LogsFolder.Clear();
        return;
    }
    m_bHasLogsFolder = true;
    Platform::CreateDirectories(m_LogsFolder.c_str());
}

LogFileSet::~LogFileSet()
{
    for (auto& [id, entry] : m_Entries)
    {
        (void)id;
        entry.file->Close();
        entry.file->Detach();
        entry.file->Release();
    }
}

void* LogFileSet::Query(const GameCore::InterfaceId& id)
{
    if (id == GameCore::kBaseInterfaceId || id == GameCore::kLogFileSetId)
    {
        m_uReferences.fetch_add(1);
        return this;
    }
    return nullptr;
}

void LogFileSet::Release()
{
    uint32_t count = m_uReferences.load();
    while (count > 1 && !m_uReferences.compare_exchange_weak(count, count - 1))
    {
    }
    // The program's own set lives as long as the program: its last reference is the
    // program's, and the library may still hold files of it.
    if (count <= 1 && !m_bProcessWide)
        delete this;
}

namespace
{
// The name as the path it builds: '/' between segments, no empty or "." segment; false for
// a name that is empty once cleaned or climbs out of the Logs folder with "..".
bool CleanLogName(const char16_t* name, std::u16string& clean)
{
    clean.clear();
    std::u16string segment;
    for (const char16_t* at = name;; ++at)
    {
        if (*at == u'/' || *at == u'\\' || *at == 0)
        {
            if (segment == u"..")
                return false;
            if (!segment.empty() && segment != u".")
                clean += (clean.empty() ? u"" : u"/") + segment;
            segment.clear();
            if (*at == 0)
                break;
        }
        else
            segment += *at;
    }
    return !clean.empty();
}
} // namespace

bool LogFileSet::MakePath(const char16_t* fileName, FileSystem::PathBuffer& path) const
{
    std::u16string clean;
    if (!m_bHasLogsFolder || !fileName || !CleanLogName(fileName, clean))
        return false;
    path = m_LogsFolder;
    return path.Append(clean.c_str());
}

size_t LogFileSet::GetEntryCount() const
{
    Platform::ScopedCriticalSection guard(m_MapLock);
    return m_Entries.size();
}

LogFileSet::Entry* LogFileSet::FindEntry(uint32_t id)
{
    auto found = m_Entries.find(id);
    return found == m_Entries.end() ? nullptr : &found->second;
}

// By the path the name builds, as the platform log sink keeps its files: "X.log" and
// "./X.log" are one file, and two entries for it would each start it anew.
LogFileSet::Entry* LogFileSet::FindEntryByPath(const char16_t* fileName)
{
    FileSystem::PathBuffer wanted;
    const bool built = MakePath(fileName, wanted);
    for (auto& [id, entry] : m_Entries)
    {
        (void)id;
        if (entry.file->HasFileName(fileName))
            return &entry;
        FileSystem::PathBuffer path;
        if (built && MakePath(entry.file->GetFileName(), path) && Platform::wcsicmp(path.c_str(), wanted.c_str()) == 0)
            return &entry;
    }
    return nullptr;
}

LogFileSet::Entry& LogFileSet::AddEntry(uint32_t id)
{
    Entry& entry = m_Entries[id];
    entry.file = new LogFile(*this);
    entry.file->SetEnabled(true);
    return entry;
}

void LogFileSet::StoreHeader(Entry& entry, const char* header)
{
    if (header)
        entry.header.assign(header, strnlen(header, kMaxHeader));
}

LogFile* LogFileSet::OpenEntry(LogFile* file, const std::string& header)
{
    file->Open(header.empty() ? nullptr : header.c_str());
    return file;
}

bool LogFileSet::IsFileEnabled(uint32_t id)
{
    Platform::ScopedCriticalSection guard(m_MapLock);
    Entry* entry = FindEntry(id);
    return entry && entry->file->IsEnabled();
}

void LogFileSet::SetFileEnabled(uint32_t id, bool enabled)
{
    Platform::ScopedCriticalSection guard(m_MapLock);
    if (Entry* entry = FindEntry(id))
        entry->file->SetEnabled(enabled);
    else if (enabled)
        AddEntry(id);
}

void LogFileSet::SetFileLevel(uint32_t id, uint32_t level)
{
    Platform::ScopedCriticalSection guard(m_MapLock);
    Entry* entry = FindEntry(id);
    if (!entry)
    {
        if (level == 0)
            return;
        entry = &AddEntry(id);
    }
    entry->file->SetLevel(level);
}

uint32_t LogFileSet::GetFileLevel(uint32_t id)
{
    Platform::ScopedCriticalSection guard(m_MapLock);
    Entry* entry = FindEntry(id);
    return entry ? entry->file->GetLevel() : 0;
}

void LogFileSet::Configure(uint32_t id, const char16_t* fileName, uint32_t flags, const char* header)
{
    Platform::ScopedCriticalSection guard(m_MapLock);
    Entry* entry = FindEntry(id);
    if (!entry)
        entry = &AddEntry(id);
    if (fileName)
        entry->file->SetFileName(fileName);
    entry->file->SetEnabled(true);
    entry->file->SetFlags(flags);
    StoreHeader(*entry, header);
}

GameCore::ILogFile* LogFileSet::Open(const char16_t* fileName, uint32_t flags, const char* header)
{
    return OpenFile(fileName, flags, header);
}

GameCore::ILogFile* LogFileSet::Find(uint32_t id)
{
    return FindFile(id);
}

LogFile* LogFileSet::OpenFile(const char16_t* fileName, uint32_t flags, const char* header)
{
    if (!fileName)
        return nullptr;
    char16_t lower[LogFile::kNameCapacity];
    Platform::wcsncpy_s(lower, LogFile::kNameCapacity, fileName, Platform::kTruncate);
    Platform::wcslwr(lower);
    const uint32_t id = GameCore::MakeHashWide(lower);

    LogFile* file;
    std::string entryHeader;
    {
        Platform::ScopedCriticalSection guard(m_MapLock);
        Entry* entry = FindEntry(id);
        // A file configured under a fixed id, or opened under another spelling, keeps its one
        // entry.
        if (!entry)
            entry = FindEntryByPath(fileName);
        if (!entry)
        {
            entry = &AddEntry(id);
            entry->file->SetFileName(fileName);
            entry->file->SetFlags(flags);
            StoreHeader(*entry, header);
        }
        file = entry->file;
        entryHeader = entry->header;
    }
    return OpenEntry(file, entryHeader);
}

LogFile* LogFileSet::FindFile(uint32_t id)
{
    LogFile* file;
    std::string entryHeader;
    {
        Platform::ScopedCriticalSection guard(m_MapLock);
        Entry* entry = FindEntry(id);
        if (!entry)
            return nullptr;
        file = entry->file;
        entryHeader = entry->header;
    }
    return OpenEntry(file, entryHeader);
}
