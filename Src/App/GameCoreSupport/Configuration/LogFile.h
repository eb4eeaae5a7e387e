#pragma once
// One file of the log-file set, shared by the program and the gameplay library. It opens on
// first use (a new file the first time in a run, the existing one appended to after a
// Close), and writes whole blocks under its own lock, so any thread may write to it.
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <vector>

#include "GameCore/LogFiles.h"
#include "Platform/CriticalSection.h"
#include "Platform/File.h"

class LogFileSet;

class LogFile final : public GameCore::ILogFile
{
public:
    static constexpr uint32_t kNameCapacity = 260;
    static constexpr uint32_t kDefaultReserve = 4096;

    explicit LogFile(LogFileSet& set);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    void* Query(const GameCore::InterfaceId& id) override;
    // The set holds the first reference: a release at count 1 does nothing while the file
    // belongs to its set (entries live as long as the set).
    void Release() override;
    void Printf(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    void SetFlags(uint32_t flags) override { m_uFlags.store(flags, std::memory_order_relaxed); }
    uint32_t GetFlags() override { return m_uFlags.load(std::memory_order_relaxed); }
    bool IsEnabled() override { return m_bEnabled.load(std::memory_order_relaxed); }
    bool SetEnabled(bool enabled) override { return m_bEnabled.exchange(enabled, std::memory_order_relaxed); }
    uint32_t GetLevel() override { return m_uLevel.load(std::memory_order_relaxed); }
    uint32_t SetLevel(uint32_t level) override { return m_uLevel.exchange(level, std::memory_order_relaxed); }
    void Reserve(uint32_t characters) override;
    const char16_t* GetFileName() override { return m_FileName; }
    // A name of 260 characters or more is refused.
    void SetFileName(const char16_t* name) override;
    void Close() override;
    bool Open(const char* header) override;
    void WriteDate() override;
    void WriteSeparator() override;
    void WriteRaw(const char* text) override;

    uint32_t GetReferenceCount() const { return m_uReferences.load(); }
    bool IsOpen() const;
    // The file name equals name without regard to case (an empty name matches nothing).
    bool HasFileName(const char16_t* name) const;
    // The set lets go of the file (at its own end); a later Release at count 1 frees it.
    void Detach();

private:
    void PrintfV(const char* format, va_list args);
    void WriteBytes(const char* bytes, size_t length);

    LogFileSet* m_pSet;
    std::atomic<uint32_t> m_uReferences{1};
    std::atomic<uint32_t> m_uFlags{0};
    std::atomic<uint32_t> m_uLevel{0};
    std::atomic<bool> m_bEnabled{false};
    bool m_bCreateOnOpen = true;
    mutable Platform::CriticalSection m_Lock;
    Platform::File m_File;
    std::vector<char> m_Text;
    char16_t m_FileName[kNameCapacity] = {};
};
