#pragma once
// The log files of the Logs folder by 32-bit id, shared by the program and the gameplay
// library (host services position 3). Entries are created on first use and never removed
// while the set lives, so a LogFile pointer it returns stays valid. The id of a file opened
// by name is MakeHashWide of its lower-cased name; a file already in the set under another
// id (a fixed id configured earlier) is found by its name instead, so no file is written by
// two entries.
//
// Files the set returns belong to it: callers add no reference.
#include <atomic>
#include <cstdint>
#include <map>
#include <string>

#include "FileSystem/PathBuffer.h"
#include "GameCore/LogFiles.h"
#include "Platform/CriticalSection.h"

class LogFile;

class LogFileSet final : public GameCore::ILogFileSet
{
public:
    // The program's set, created on first use in "<documents>/Logs" (created when missing).
    static LogFileSet* Get();
    // A set of its own (count 1), in the same folder; Release destroys it.
    static LogFileSet* Create();
    // Tests: destroys the program's set (closing its files); the next Get creates it anew
    // in the documents folder of that time. Only while nothing holds its files.
    static void ResetForTests();

    void* Query(const GameCore::InterfaceId& id) override;
    void Release() override;
    bool IsFileEnabled(uint32_t id) override;
    bool IsEnabled() override { return m_bEnabled.load(std::memory_order_relaxed); }
    void SetEnabled(bool enabled) override { m_bEnabled.store(enabled, std::memory_order_relaxed); }
    void SetFileEnabled(uint32_t id, bool enabled) override;
    void SetFileLevel(uint32_t id, uint32_t level) override;
    uint32_t GetFileLevel(uint32_t id) override;
    void Configure(uint32_t id, const char16_t* fileName, uint32_t flags, const char* header) override;
    GameCore::ILogFile* Open(const char16_t* fileName, uint32_t flags, const char* header) override;
    GameCore::ILogFile* Find(uint32_t id) override;

    // The host's typed forms.
    LogFile* OpenFile(const char16_t* fileName, uint32_t flags, const char* header);
    LogFile* FindFile(uint32_t id);

    uint32_t GetReferenceCount() const { return m_uReferences.load(); }
    size_t GetEntryCount() const;
    // The Logs folder joined with the name (separators made '/', empty and "." segments
    // dropped); false when there is no Logs folder (the documents folder was too long), the
    // name climbs out with "..", or the result does not fit.
    bool MakePath(const char16_t* fileName, FileSystem::PathBuffer& path) const;

private:
    struct Entry
    {
        std::string header; // at most 255 characters
        LogFile* file;
    };

    explicit LogFileSet(bool processWide);
    ~LogFileSet();
    LogFileSet(const LogFileSet&) = delete;
    LogFileSet& operator=(const LogFileSet&) = delete;

    // Callers hold m_MapLock.
    Entry* FindEntry(uint32_t id);
    Entry* FindEntryByPath(const char16_t* fileName);
    Entry& AddEntry(uint32_t id);
    static void StoreHeader(Entry& entry, const char* header);
    LogFile* OpenEntry(LogFile* file, const std::string& header);

    const bool m_bProcessWide;
    std::atomic<uint32_t> m_uReferences{1};
    std::atomic<bool> m_bEnabled{true};
    // The library changes the map from the Game Core thread while the program adds entries.
    mutable Platform::CriticalSection m_MapLock;
    std::map<uint32_t, Entry> m_Entries;
    FileSystem::PathBuffer m_LogsFolder;
    bool m_bHasLogsFolder = false;
};
