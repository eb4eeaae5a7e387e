/*
 * Turns a raised bug report into a folder of copied files plus a header. OnBugReport drives the
 * sequence: CreateReport queues a report and returns its id, the setters fill it in by that id,
 * and Submit writes it out and removes it. The pending list is shared between threads, so the
 * public calls that touch it take m_lock, while the private helpers rely on their caller holding
 * it. The free functions build the message and the GUID, which also names the folder.
 */
#include "AppHost/BugCollector.h"

#include "AppHost/BugSubmission.h"
#include "AppHost/MachineFacts.h"

#include "Platform/Crash/BugReport.h"
#include "Platform/Directories.h"
#include "Platform/FileOps.h"
#include "Platform/Hash/FNV1a64.h"
#include "Platform/Log.h"
#include "Platform/Time.h"
#include "Platform/Utf.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

namespace AppHost
{
namespace
{
// Owns the current collector. As a function-local static it is built on first use, whatever the
// order in which other globals are initialised.
std::unique_ptr<BugCollector>& Holder()
{
    static std::unique_ptr<BugCollector> collector;
    return collector;
}

// Ids are process-wide, across collectors.
std::atomic<int32_t> g_nextReportId{0};

bool IsAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Feeds a text into the running hash byte by byte; an empty text leaves the hash as it was. Sign
// extension matters from 0x80 up: byte 0xC3 is mixed in as 0xFFFFFFFFFFFFFFC3, so non-ASCII text
// hashes differently from the usual FNV-1a.
uint64_t MixText(uint64_t hash, const std::string& text)
{
    for (char c : text)
    {
        // Each byte sign-extended, as the session hash does.
        hash ^= static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(c)));
        hash *= Hash::FNV1a64::kPrime;
    }
    return hash;
}

// Mixes all 64 bits in a single step, not byte by byte, so the result differs from hashing the
// same number as eight bytes.
uint64_t MixValue(uint64_t hash, uint64_t value)
{
    return (hash ^ value) * Hash::FNV1a64::kPrime;
}

// The part after the last '/' or '\'.
std::u16string FileNamePart(const std::u16string& path)
{
    // Both separators count: "src\net/a.cpp" gives "a.cpp", and a path that ends in a separator
    // gives an empty name.
    const size_t slash = path.find_last_of(u"/\\");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// The bare name a copied file gets in the submission folder; empty when the path names no
// file that may be copied there ("", "." and "..").
std::u16string SubmissionFileName(const std::u16string& path)
{
    std::u16string name = FileNamePart(path);
    // Cutting keeps the front, so a name that is too long loses its end, extension included.
    if (name.size() > 259)
        name.resize(259);
    // Appended to the folder, these names would mean the folder itself or its parent instead of a
    // file in it.
    if (name.empty() || name == u"." || name == u"..")
        return std::u16string();
    return name;
}

// Copies the file at source into folder under its bare name; on success the entry names
// the copy. A file that does not exist, or fails to copy, keeps its path in the entry.
void CopyIntoFolder(const std::u16string& folder, const std::u16string& source, BugFile& entry)
{
    if (source.empty() || !Platform::FileExists(source.c_str()))
        return;
    const std::u16string name = SubmissionFileName(source);
    if (name.empty())
        return;
    // Zero is success. The entry changes only then, so the header never gives a bare name for a
    // file that was not copied.
    if (Platform::CopyFile(source.c_str(), (folder + name).c_str(), false) == 0)
        entry.file = Platform::Utf16ToUtf8(name);
}

// Writes out only when the whole conversion succeeds; on a null or malformed path the caller's
// string keeps its old value.
bool ToUtf8(const char16_t* path, std::string& out)
{
    if (path == nullptr)
        return false;
    bool ok = false;
    std::string converted = Platform::Utf16ToUtf8(path, &ok);
    if (!ok)
        return false;
    out = std::move(converted);
    return true;
}
} // namespace

std::string ComposeBugMessage(const char16_t* sourceFile, uint32_t line, const char* messageText,
                              const char* detailText)
{
    std::string message;
    std::u16string name = FileNamePart(sourceFile ? sourceFile : u"");
    if (name.size() > 259)
        name.resize(259);
    if (!name.empty())
    {
        message = Platform::Utf16ToUtf8(name);
        if (line != 0)
            message += "(" + std::to_string(line) + ")";
        message += ": ";
    }
    const bool hasText = messageText != nullptr && messageText[0] != 0;
    const bool hasDetail = detailText != nullptr && detailText[0] != 0;
    if (hasText && hasDetail)
        message += std::string(messageText) + "\n" + detailText;
    else if (hasText)
        message += messageText;
    else if (hasDetail)
        message += detailText;
    return message;
}

std::string ExpandProperties(const std::string& message)
{
    std::string result;
    result.reserve(message.size());
    size_t i = 0;
    while (i < message.size())
    {
        if (message[i] != '#')
        {
            result.push_back(message[i++]);
            continue;
        }
        size_t end = i + 1;
        while (end < message.size() && !IsAsciiSpace(message[end]))
            ++end;
        // The whole token only: "#a" never rewrites the front of "#ab".
        const std::string token = message.substr(i, end - i);
        const char* value = token.size() > 1 ? Platform::GetBugProperty(token.c_str()) : nullptr;
        if (value != nullptr)
        {
            // The scan goes on behind the token in the original message, so a '#' inside an
            // inserted value is not expanded again and cannot cause a loop.
            result += value;
            i = end;
        }
        else
        {
            // Not a property: keep the '#', and look again from the next character, so a
            // token ending this one ("##a" holds "#a") still counts.
            result.push_back(message[i++]);
        }
    }
    return result;
}

// The order of the mixing steps is part of the result: swapping two of them changes the GUID for
// the same report. Time is included, so the same bug raised at another time normally gets a folder
// of its own.
std::string ComputeBugGuid(const std::string& application, uint32_t line, const std::string& message, int64_t time,
                           const std::string& host)
{
    uint64_t hash = Hash::FNV1a64::kOffsetBasis;
    hash = MixText(hash, application);
    hash = MixValue(hash, static_cast<uint64_t>(line));
    hash = MixText(hash, message);
    hash = MixValue(hash, static_cast<uint64_t>(time));
    hash = MixText(hash, host);
    // Sixteen digits and the terminator; leading zeros are kept, so the text always has the same
    // length.
    char text[17];
    std::snprintf(text, sizeof(text), "%016" PRIX64, hash);
    return text;
}

BugCollector::BugCollector(uint64_t sessionHash, const char16_t* dumpFolder, const char* applicationName,
                           const FileVersion& version)
{
    Platform::ScopedCriticalSection hold(m_lock);
    AppHost::GetHostId(m_hostId);
    AppHost::GetInternalName(m_applicationName);
    m_root = dumpFolder ? dumpFolder : u"";
    // The name passed in is only a fallback for when GetInternalName leaves the member empty.
    if (m_applicationName.empty() && applicationName)
        m_applicationName = applicationName;
    m_sessionHash = sessionHash;
    m_startTime = Platform::GetTime();
    char session[17];
    // The property holds the hash as padded hex and the log line below as decimal: a hash of 255
    // appears as "00000000000000FF" here and as "255" there.
    std::snprintf(session, sizeof(session), "%016" PRIX64, sessionHash);
    Platform::SetBugProperty("session", session);
    m_version = version;
    Platform::LogPrintf(u"Engine.log", " Bug collection enabled: Session = %" PRIu64 "\r\n", sessionHash);
    StartBugHelper();
}

// Reports still pending are dropped without being written.
BugCollector::~BugCollector() = default;

// Call with m_lock held. The pointer leads into m_reports, so it is good only until a report is
// added or erased; don't keep it past the lock.
BugReport* BugCollector::Find(int32_t id)
{
    if (id < 0)
        return nullptr;
    for (BugReport& report : m_reports)
    {
        if (report.id == id)
            return &report;
    }
    return nullptr;
}

size_t BugCollector::GetPendingCount()
{
    Platform::ScopedCriticalSection hold(m_lock);
    return m_reports.size();
}

int32_t BugCollector::CreateReport(const char* submissionType, const char16_t* sourceFile, uint32_t line,
                                   const char* messageText, const char* detailText)
{
    // Refused before an id is used up or the modules are walked.
    if (submissionType == nullptr || submissionType[0] == 0)
        return -1;
    // Outside the lock: the module walk takes the loader's lock, and a library being loaded
    // may itself report a bug.
    std::vector<ModuleRecord> modules;
    CollectModules(modules);
    Platform::ScopedCriticalSection hold(m_lock);
    BugReport report;
    report.id = g_nextReportId.fetch_add(1);
    report.submissionType = submissionType;
    report.application = m_applicationName;
    // The result can be ignored: if the path does not convert, report.file stays empty and the
    // report still goes out.
    if (sourceFile)
        ToUtf8(sourceFile, report.file);
    report.line = line;
    report.version = m_version;
    report.time = Platform::GetTime();
    report.modules = std::move(modules);
    report.host = m_hostId;
    report.message = ExpandProperties(ComposeBugMessage(sourceFile, line, messageText, detailText));
    // Must follow the fields it hashes. Computed before the message is expanded, the GUID would
    // not match the text that the report carries.
    report.guid = ComputeBugGuid(report.application, report.line, report.message, report.time, report.host);
    m_reports.push_back(std::move(report));
    // report has been moved from, so the id is read from the list; the lock, still held, keeps
    // another thread from adding a report in between.
    return m_reports.back().id;
}

void BugCollector::SetCallstack(int32_t id, uint32_t frameCount, const void* const* frames)
{
    Platform::ScopedCriticalSection hold(m_lock);
    BugReport* report = Find(id);
    if (report == nullptr)
        return;
    // A second call replaces the earlier stack, and null frames leave it empty.
    report->callstack.clear();
    for (uint32_t i = 0; frames != nullptr && i < frameCount; ++i)
        report->callstack.push_back(reinterpret_cast<uintptr_t>(frames[i]));
}

void BugCollector::SetLogFile(int32_t id, const char16_t* path)
{
    Platform::ScopedCriticalSection hold(m_lock);
    BugReport* report = Find(id);
    std::string converted;
    if (report == nullptr || !ToUtf8(path, converted))
        return;
    report->log = BugFile{converted, ""};
}

void BugCollector::SetDumpFile(int32_t id, const char16_t* path)
{
    Platform::ScopedCriticalSection hold(m_lock);
    BugReport* report = Find(id);
    std::string converted;
    if (report == nullptr || !ToUtf8(path, converted))
        return;
    report->dump = BugFile{converted, ""};
}

void BugCollector::AddAttachment(int32_t id, const char16_t* path)
{
    Platform::ScopedCriticalSection hold(m_lock);
    BugReport* report = Find(id);
    std::string converted;
    if (report == nullptr || !ToUtf8(path, converted))
        return;
    // Unlike the log and the dump, which a later call replaces, attachments accumulate, and the
    // same path may be listed twice.
    report->attachments.push_back(BugFile{converted, ""});
}

void BugCollector::Submit(int32_t id)
{
    Platform::ScopedCriticalSection hold(m_lock);
    BugReport* report = Find(id);
    if (report == nullptr)
        return;
    WriteSubmission(*report);
    // Writing comes first because erase invalidates report. The report is dropped even when its
    // folder could not be made, so there is no second attempt. The subtraction turns the pointer
    // into an index for the iterator.
    m_reports.erase(m_reports.begin() + (report - m_reports.data()));
}

// Call with m_lock held. Copying rewrites the file entries in report, so the header must be built
// after the copies to name the files as they stand in the folder.
void BugCollector::WriteSubmission(BugReport& report)
{
    // The folder name is the generated GUID: nothing from the report's texts reaches a path.
    const std::u16string folder = m_root + u"/" + Platform::Utf8ToUtf16(report.guid) + u"/";
    // With an empty root the folder would lie directly under "/", so the test comes before
    // anything is created.
    if (m_root.empty() || Platform::CreateDirectories(folder.c_str()) != 0)
    {
        Platform::LogPrintf(u"Engine.log", " Failed to create bug submission folder: \"%s\"\r\n",
                            Platform::Utf16ToUtf8(folder).c_str());
        return;
    }

    CopyIntoFolder(folder, Platform::Utf8ToUtf16(report.log.file), report.log);

    const std::u16string dump = Platform::Utf8ToUtf16(report.dump.file);
    if (!dump.empty() && Platform::FileExists(dump.c_str()))
    {
        char16_t full[1024];
        // If no full path can be had within the 1024 units, the dump is not copied and its entry
        // keeps the path as given.
        if (Platform::GetFullPath(dump.c_str(), full, sizeof(full) / sizeof(full[0])))
            CopyIntoFolder(folder, full, report.dump);
    }

    for (BugFile& attachment : report.attachments)
        CopyIntoFolder(folder, Platform::Utf8ToUtf16(attachment.file), attachment);

    // Last: the header marks the submission complete.
    if (!WriteHeader(folder, BuildHeader(report, m_sessionHash, m_startTime)))
        Platform::LogPrintf(u"Engine.log", " Failed to write bug submission header: \"%sheader.json\"\r\n",
                            Platform::Utf16ToUtf8(folder).c_str());
}

void SetBugCollector(BugCollector* collector)
{
    // Takes ownership: the collector must come from new, and the caller must not delete it.
    Holder().reset(collector);
}

BugCollector* GetBugCollector()
{
    return Holder().get();
}

void OnBugReport(const char* submissionType, const char16_t* sourceFile, int32_t line, const char* messageText,
                 const char* detailText, const void* const* frames, uint32_t frameCount, const char16_t* logFile,
                 const char16_t* dumpFile, const char16_t* const* attachments, uint32_t attachmentCount, int32_t option)
{
    BugCollector* collector = GetBugCollector();
    if (collector == nullptr)
        return;
    const int32_t id =
        collector->CreateReport(submissionType, sourceFile, static_cast<uint32_t>(line), messageText, detailText);
    if (id < 0)
        return;
    collector->SetCallstack(id, frameCount, frames);
    collector->SetLogFile(id, logFile);
    // With log collection off the dump is not even named in the report, although a path may have
    // been passed.
    if (option != 0)
        collector->SetDumpFile(id, dumpFile);
    for (uint32_t i = 0; attachments != nullptr && i < attachmentCount; ++i)
        collector->AddAttachment(id, attachments[i]);
    // Everything must be attached before Submit; after it the id is no longer pending and the
    // setters do nothing.
    AttachLogFiles(*collector, id, option != 0);
    collector->Submit(id);
}
} // namespace AppHost
