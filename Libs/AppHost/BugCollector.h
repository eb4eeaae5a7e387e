#pragma once
// The process-wide bug collector. Every bug report the platform raises (crashes included)
// becomes one submission folder "<dump folder>/<GUID>/" holding copies of the report's log,
// dump and attachments and a "header.json" that describes it. "header.json" is written
// last, through a temporary file, so its presence marks a complete submission; a helper
// program beside the executable, started once per collector, picks the folders up.
#include "AppHost/AppHost.h"

#include "Platform/CriticalSection.h"

#include <cstdint>
#include <string>
#include <vector>

namespace AppHost
{
// One loaded module: its file, where it is mapped, and the GNU build id split the way a
// debug-record GUID is (guid1 = bytes 0-3 little-endian, guid2 = 4-5, guid3 = 6-7,
// guid4 = bytes 8-15). Without a build id the last six stay zero or empty.
struct ModuleRecord
{
    std::string file;
    uint64_t baseAddress = 0;
    uint64_t size = 0;
    uint32_t guid1 = 0;
    uint16_t guid2 = 0;
    uint16_t guid3 = 0;
    uint8_t guid4[8] = {};
    uint32_t age = 0;
    std::string pdbPath;
};

// A file named by a report: the path as given, or its bare name once copied into the
// submission folder. The digest is never computed (always empty).
struct BugFile
{
    std::string file;
    std::string md5;
};

struct BugReport
{
    int32_t id = -1;
    std::string guid;
    std::string submissionType;
    std::string application;
    std::string host;
    int64_t time = 0;
    std::string file;
    uint32_t line = 0;
    std::string message;
    std::vector<uint64_t> callstack;
    BugFile log;
    BugFile dump;
    std::vector<BugFile> attachments;
    std::vector<ModuleRecord> modules;
    FileVersion version{};
};

class BugCollector
{
public:
    // Starts the bug helper and sets the bug property "session" ("%016llX").
    BugCollector(uint64_t sessionHash, const char16_t* dumpFolder, const char* applicationName,
                 const FileVersion& version);
    ~BugCollector();
    BugCollector(const BugCollector&) = delete;
    BugCollector& operator=(const BugCollector&) = delete;

    // -1 for a null or empty submission type. Texts are UTF-8, sourceFile UTF-16.
    int32_t CreateReport(const char* submissionType, const char16_t* sourceFile, uint32_t line, const char* messageText,
                         const char* detailText);
    // The calls below do nothing for -1 or an id that is not pending.
    void SetCallstack(int32_t id, uint32_t frameCount, const void* const* frames);
    void SetLogFile(int32_t id, const char16_t* path);
    void SetDumpFile(int32_t id, const char16_t* path);
    void AddAttachment(int32_t id, const char16_t* path);
    // Writes the submission folder, then drops the report.
    void Submit(int32_t id);

    uint64_t GetSessionHash() const { return m_sessionHash; }
    const std::u16string& GetRoot() const { return m_root; }
    const std::string& GetApplicationName() const { return m_applicationName; }
    const std::string& GetHostId() const { return m_hostId; }
    const FileVersion& GetVersion() const { return m_version; }
    int64_t GetStartTime() const { return m_startTime; }
    size_t GetPendingCount();

private:
    BugReport* Find(int32_t id);
    void WriteSubmission(BugReport& report);

    Platform::CriticalSection m_lock;
    std::vector<BugReport> m_reports;
    std::u16string m_root;
    std::string m_applicationName;
    FileVersion m_version{};
    uint64_t m_sessionHash = 0;
    int64_t m_startTime = 0;
    std::string m_hostId;
};

// Replaces (and releases) any earlier collector; null removes it.
void SetBugCollector(BugCollector* collector);
BugCollector* GetBugCollector();

// The report callback registered with the platform's bug state: one complete submission per
// call, through the current collector (nothing without one). option is the log-collection flag.
void OnBugReport(const char* submissionType, const char16_t* sourceFile, int32_t line, const char* messageText,
                 const char* detailText, const void* const* frames, uint32_t frameCount, const char16_t* logFile,
                 const char16_t* dumpFile, const char16_t* const* attachments, uint32_t attachmentCount,
                 int32_t option);

// The report message: "<file name>(<line>): " (no "(line)" for line 0, nothing without a
// file name), then "text\ndetail", or whichever of the two is not empty.
std::string ComposeBugMessage(const char16_t* sourceFile, uint32_t line, const char* messageText,
                              const char* detailText);
// Replaces each whole "#name" token (up to ASCII white space or the end) whose bug property
// exists by its value; a lone "#" and unknown tokens stay.
std::string ExpandProperties(const std::string& message);
// 64-bit FNV-1a (bytes sign-extended) over application, line, message, time and host, as 16
// upper-case hex digits.
std::string ComputeBugGuid(const std::string& application, uint32_t line, const std::string& message, int64_t time,
                           const std::string& host);
} // namespace AppHost
